#pragma once

#include <QAccessible>
#include <QWidget>

namespace penlet::test {

// The visible widget under `root` with this accessible name, or nullptr. A label has no
// accessible name of its own (a screen reader reads its text), so a label is found by its object
// name instead.
template <typename T = QWidget>
T* findByName(QWidget* root, const QString& name)
{
    const auto named = [&](QWidget* w) {
        return w->isVisible() && (w->accessibleName() == name || w->objectName() == name);
    };
    if (named(root))
        if (auto* match = qobject_cast<T*>(root))
            return match;
    for (QWidget* child : root->findChildren<QWidget*>())
        if (named(child))
            if (auto* match = qobject_cast<T*>(child))
                return match;
    return nullptr;
}

} // namespace penlet::test
