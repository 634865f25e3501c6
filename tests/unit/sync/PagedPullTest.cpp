#include "EngineFixture.h"

#include "core/store/TagOrder.h"
#include "core/store/TagTree.h"

#include <QUrlQuery>
#include <QUuid>

namespace penlet::sync::test {
namespace {

using penlet::test::await;

TEST(PageSizeTest, AShortPageEndsTheReadUnlessItMayHaveMetACap)
{
    struct Case
    {
        int asked;
        qsizetype got;
        bool more;
        int nextAsked;
        int learned;
    };
    const Case cases[] = {
        {PAGE_ROWS, PAGE_ROWS, true, PAGE_ROWS, PAGE_ROWS},
        {PAGE_ROWS, 0, false, PAGE_ROWS, PAGE_ROWS},
        {PAGE_ROWS, SMALLEST_ROW_CAP - 1, false, PAGE_ROWS, PAGE_ROWS},
        // Perhaps a cap: the next page asks for as many, and the cap is not yet taken as known.
        {PAGE_ROWS, SMALLEST_ROW_CAP, true, SMALLEST_ROW_CAP, PAGE_ROWS},
        {PAGE_ROWS, 700, true, 700, PAGE_ROWS},
        // The smaller ask was filled: that is the cap, and later reads start with it.
        {700, 700, true, 700, 700},
        {700, 699, true, 699, PAGE_ROWS},
    };
    for (const Case& c : cases) {
        PageSize size;
        int asked = c.asked;
        EXPECT_EQ(size.nextPage(asked, c.got), c.more) << c.asked << " / " << c.got;
        EXPECT_EQ(asked, c.nextAsked) << c.asked << " / " << c.got;
        EXPECT_EQ(size.rows(), c.learned) << c.asked << " / " << c.got;
    }
}

class PagedPullTest : public EngineFixture
{
protected:
    // `count` rows of another device, stamped `stepMs` apart from `start` (0: at one instant).
    QStringList addRemote(int count, qint64 stepMs, const QDateTime& start)
    {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            backend.entries().append(remoteRow(id, id, toIsoTimestamp(start.addMSecs(i * stepMs))));
            ids.append(id);
        }
        return ids;
    }
    int entryReads() const { return backend.countRequests("GET", QStringLiteral("encrypted_entries")); }
    QString lastLimit() const
    {
        return QUrlQuery(backend.requests.last().url).queryItemValue(QStringLiteral("limit"));
    }
    const QDateTime noon =
        QDateTime::fromString(QStringLiteral("2024-05-14T12:00:00.000Z"), Qt::ISODateWithMs);
};

TEST_F(PagedPullTest, AFewChangedRowsTakeOneRequestEach)
{
    addRemote(3, 1000, noon);
    EXPECT_EQ(await(engine.pullRemoteEntries()).pulled, 3);
    EXPECT_EQ(entryReads(), 1);

    // With a watermark: the overlap's versions and the newer rows, one page each.
    addRemote(SMALLEST_ROW_CAP - 1, 1000, noon.addSecs(60));
    EXPECT_EQ(await(engine.pullRemoteEntries()).pulled, SMALLEST_ROW_CAP - 1);
    EXPECT_EQ(entryReads(), 3);
}

TEST_F(PagedPullTest, PullsPassACapThroughRowsStampedAtOneInstantAndLearnIt)
{
    backend.maxRows = SMALLEST_ROW_CAP;
    QStringList ids = addRemote(20, 1000, noon);
    ids += addRemote(120, 0, noon.addSecs(30));
    ids += addRemote(30, 1000, noon.addSecs(31));
    EXPECT_EQ(await(engine.pullRemoteEntries()).pulled, 170);
    for (const QString& id : ids)
        EXPECT_EQ(text(id), id);
    EXPECT_EQ(lastLimit().toInt(), SMALLEST_ROW_CAP);

    // Later, a row of the same instant lands late: the overlap lists more versions than one
    // answer holds, and finds it.
    const QString late = addRemote(1, 0, noon.addSecs(30)).first();
    EXPECT_EQ(await(engine.pullRemoteEntries()).pulled, 1);
    EXPECT_EQ(text(late), late);
}

TEST_F(PagedPullTest, TagOrderPassesACap)
{
    backend.maxRows = SMALLEST_ROW_CAP;
    QStringList names;
    for (int i = 0; i < 120; ++i) {
        names.append(QStringLiteral("tag%1").arg(i, 3, 10, QLatin1Char('0')));
        backend.tables[QStringLiteral("tag_order")].append(
            {{QStringLiteral("user_id"), USER},
             {QStringLiteral("parent_path"), i < 60 ? QString() : QStringLiteral("work")},
             {QStringLiteral("name"), names.last()},
             {QStringLiteral("position"), i % 60},
             {QStringLiteral("updated_at"), toIsoTimestamp(noon)}});
    }
    EXPECT_EQ(await(engine.pullRemoteTagOrder()), 120);
    const store::TagOrderMap order = onDb([](bridge::Connection& db) { return store::getTagOrderMap(db); });
    EXPECT_EQ(order.value(QString()).join(u' '), names.mid(0, 60).join(u' '));
    EXPECT_EQ(order.value(QStringLiteral("work")).join(u' '), names.mid(60).join(u' '));
}

} // namespace
} // namespace penlet::sync::test
