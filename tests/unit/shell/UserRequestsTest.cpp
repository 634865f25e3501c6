/*
 * Checks how UserRequests routes toasts and dialogs to host sinks set on its shared instance. With
 * no sinks, confirm resolves false and alert resolves true at once. With a dialog sink, each
 * request reaches the sink with a rising id and an answer callback, and its future resolves from
 * the first answer only.
 */
#include "core/shell/UserRequests.h"

#include <gtest/gtest.h>

namespace penlet::shell {
namespace {

// Appends ids, requests and answer callbacks in the same order, so index i of each list belongs to
// one dialog and a test can answer that dialog later through answers[i].
class RecordingDialogs : public DialogSink
{
public:
    void showDialog(quint64 id, const DialogRequest& request, std::function<void(bool)> answer) override
    {
        ids.append(id);
        requests.append(request);
        answers.append(std::move(answer));
    }
    QList<quint64> ids;
    QList<DialogRequest> requests;
    QList<std::function<void(bool)>> answers;
};

TEST(UserRequests, WithoutHostsConfirmIsFalseAlertIsTrueAndToastsAreDropped)
{
    // The sinks live on the shared instance, so both are cleared first; a sink left set by another
    // test would otherwise receive these requests.
    UserRequests::instance().setDialogSink(nullptr);
    UserRequests::instance().setToastSink(nullptr);
    emitToast(Toast{QStringLiteral("error"), QStringLiteral("nobody listens"), 5000, {}});
    QFuture<bool> question = confirm(DialogRequest{std::nullopt, QStringLiteral("Sure?"), {}, {}, true, false});
    QFuture<bool> notice = alert(QStringLiteral("Done"));
    ASSERT_TRUE(question.isFinished());
    ASSERT_TRUE(notice.isFinished());
    EXPECT_FALSE(question.result());
    EXPECT_TRUE(notice.result());
}

TEST(UserRequests, HostAnswersAreDeliveredOnceAndRequestsAreNumbered)
{
    RecordingDialogs dialogs;
    UserRequests::instance().setDialogSink(&dialogs);
    QFuture<bool> first = confirm(DialogRequest{QStringLiteral("Delete"), QStringLiteral("Delete it?"), {}, {}, true, false});
    QFuture<bool> second = alert(QStringLiteral("Saved"), QStringLiteral("Export"), QStringLiteral("Nice"));
    UserRequests::instance().setDialogSink(nullptr);

    ASSERT_EQ(dialogs.ids.size(), 2);
    EXPECT_LT(dialogs.ids[0], dialogs.ids[1]);
    EXPECT_FALSE(dialogs.requests[0].alert);
    EXPECT_TRUE(dialogs.requests[1].alert);
    EXPECT_EQ(dialogs.requests[1].confirmLabel, QStringLiteral("Nice"));
    // Until the host calls an answer, a confirm future stays pending; answers given after the sink
    // is detached still resolve it.
    EXPECT_FALSE(first.isFinished());

    dialogs.answers[0](true);
    dialogs.answers[0](false); // a second answer is ignored
    dialogs.answers[1](true);
    EXPECT_TRUE(first.result());
    EXPECT_TRUE(second.result());
}

} // namespace
} // namespace penlet::shell
