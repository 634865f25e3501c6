/*
 * Switches a stack to its content, the loading skeleton or the error view according to the
 * database state. All three widgets must already be pages of that stack.
 */
#include "ui/frame/DatabaseStateStack.h"

#include "ui/frame/DatabaseErrorView.h"

#include <QStackedLayout>

namespace penlet::ui {

void showDatabaseState(QStackedLayout& states, const DatabaseState& state, QWidget* content, QWidget* skeleton,
                       DatabaseErrorView* error)
{
    // The message is passed on every call, including the empty one that Loading and Ready carry.
    error->setMessage(state.message);
    switch (state.kind) {
    case DatabaseState::Kind::Loading:
        states.setCurrentWidget(skeleton);
        break;
    case DatabaseState::Kind::Failed:
        states.setCurrentWidget(error);
        break;
    case DatabaseState::Kind::Ready:
        states.setCurrentWidget(content);
        break;
    }
}

} // namespace penlet::ui
