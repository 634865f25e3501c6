#pragma once

#include <QAccessible>
#include <QWidget>

namespace penlet::test {

// The visible widget under `root` with this accessible name, or nullptr.
template <typename T = QWidget>
T* findByName(QWidget* root, const QString& name)
{
    if (root->accessibleName() == name && root->isVisible())
        if (auto* match = qobject_cast<T*>(root))
            return match;
    for (QWidget* child : root->findChildren<QWidget*>())
        if (child->accessibleName() == name && child->isVisible())
            if (auto* match = qobject_cast<T*>(child))
                return match;
    return nullptr;
}

} // namespace penlet::test
