// The library list's model over the library's rows: row-level signals that
// always add up to the library's own list, and never a reset for a change.
#include "LibraryTestSupport.h"
#include "library/ActiveSessionsModel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::idsOf;
using kr::test::record;

namespace {

// What a view knows of a list model: only what its signals told it.
class Mirror {
public:
    // Takes the rows once and from then on changes them only when the model signals. The
    // connections name no receiver object, so they last as long as the model does, and the model
    // must not signal once the mirror is gone.
    explicit Mirror(SessionRowsModel& model) : model_(model) {
        rows_ = current();
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             // Rows are read while the signal is handled, when the model already
                             // holds the new ones. Going upwards puts each at its final index: an
                             // insert of 2 to 3 places row 2 first and then row 3 behind it.
                             for (int r = first; r <= last; ++r)
                                 rows_.insert(rows_.begin() + r, entry(r));
                             ++inserts;
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             // The model's range includes `last`, while `erase` stops before its
                             // end, hence the added one. Removing 2 to 2 erases a single entry.
                             rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
                             ++removes;
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             for (int r = from.row(); r <= to.row(); ++r)
                                 rows_[static_cast<size_t>(r)] = entry(r);
                             ++changes;
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] {
            // A reset says nothing about what changed, so everything is read again. This could
            // hide a wrong row signal, which is why resets are counted and the fixture expects
            // none.
            rows_ = current();
            ++resets;
        });
    }
    using Entry = std::pair<QUuid, QString>;
    const std::vector<Entry>& rows() const { return rows_; }
    std::vector<Entry> current() const {
        std::vector<Entry> out;
        for (int r = 0; r < model_.rowCount(); ++r)
            out.push_back(entry(r));
        return out;
    }
    // Puts the library's own rows into the same id and title pairs, so both sides can be compared
    // directly. A change to another field does not show in this comparison.
    static std::vector<Entry> of(const std::vector<SessionSummary>& rows) {
        std::vector<Entry> out;
        for (const auto& r : rows)
            out.emplace_back(r.id, r.title);
        return out;
    }
    int inserts = 0, removes = 0, changes = 0, resets = 0;

private:
    Entry entry(int r) const {
        const QModelIndex i = model_.index(r);
        return {model_.data(i, SessionRowsModel::IdRole).toUuid(), model_.data(i).toString()};
    }
    SessionRowsModel& model_;
    std::vector<Entry> rows_;
};

// The model tester reports what it finds as warnings; they fail the test.
class TesterFailures {
public:
    // Qt has one message handler for the whole process. The earlier one is kept, still receives
    // every message, and is put back at the end. It is static because the handler is a plain
    // function without an object, so two of these must not overlap.
    TesterFailures() { previous_ = qInstallMessageHandler(&TesterFailures::handle); }
    ~TesterFailures() { qInstallMessageHandler(previous_); }
    static int count() { return count_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // The model tester in warning mode marks its findings with this text; other warnings pass
        // through without failing the test.
        if (type == QtWarningMsg && text.contains(QStringLiteral("FAIL!"))) {
            ++count_;
            ADD_FAILURE() << text.toStdString();
        }
        if (previous_)
            previous_(type, context, text);
    }
    static inline QtMessageHandler previous_ = nullptr;
    static inline int count_ = 0;
};

class SessionRowsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto store = folders.objectStore();
        // Dates fall from 100 to 50 in steps of ten, so with newest first the index in `ids` is
        // also the row at the start.
        for (int i = 0; i < 6; ++i) {
            ids.push_back(newUuid());
            store->save(record(ids.back(), 100 - i * 10, QStringLiteral("S%1").arg(i)));
        }
        library = std::make_unique<LibraryViewModel>(std::move(store), Date{1000});
        // The library asks for the time through this function, so a test moves time by assigning
        // `now`.
        library->setClock([this] { return now; });
        active = std::make_unique<ActiveSessionsModel>(*library);
        activeTester = std::make_unique<QAbstractItemModelTester>(
            active.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        // Made last, so that it starts from the filled model and is destroyed before the model it
        // listens to.
        activeMirror = std::make_unique<Mirror>(*active);
    }
    // Compares what the signals built up with the library's list and then with the model's own
    // rows. The first catches a model that strays from the library, the second a signal that was
    // missing or named the wrong row.
    void expectInStep() {
        EXPECT_EQ(activeMirror->rows(), Mirror::of(library->activeSessions()));
        EXPECT_EQ(activeMirror->rows(), activeMirror->current());
        EXPECT_EQ(activeMirror->resets, 0);
    }

    // Declared first, so the message handler is in place before the model tester exists and is
    // removed only after the tester is gone.
    TesterFailures testerFailures;
    test::LibraryFolders folders;
    std::vector<QUuid> ids;
    Date now{1000};
    std::unique_ptr<LibraryViewModel> library;
    std::unique_ptr<ActiveSessionsModel> active;
    std::unique_ptr<QAbstractItemModelTester> activeTester;
    std::unique_ptr<Mirror> activeMirror;
};

} // namespace

TEST_F(SessionRowsModelTest, EachChangeIsOneRowSignalWhereTheRowIs) {
    EXPECT_EQ(active->rowCount(), 6);
    const QModelIndex third = active->index(2);
    EXPECT_EQ(active->data(third, SessionRowsModel::IdRole).toUuid(), ids[2]);
    // Row 2 has the date 100 - 2 * 10 = 80, which the model hands out as a UTC date and time.
    EXPECT_EQ(active->data(third, SessionRowsModel::DateRole).toDateTime(),
              QDateTime::fromSecsSinceEpoch(qint64(Date{80}.unixSeconds()), Qt::UTC));
    EXPECT_EQ(active->rowOf(ids[2]), 2);

    library->deleteSession(ids[2]);
    EXPECT_EQ(activeMirror->removes, 1);
    expectInStep();

    library->rename(ids[4], QStringLiteral("Renamed"));
    EXPECT_EQ(activeMirror->changes, 1);
    // `ids[4]` is at row 3 here, because `ids[2]` above it has just been deleted.
    EXPECT_EQ(active->data(active->index(3)).toString(), QStringLiteral("Renamed"));
    expectInStep();

    library->undoDelete();
    EXPECT_EQ(activeMirror->inserts, 1);
    EXPECT_EQ(active->rowOf(ids[2]), 2); // back in its place
    expectInStep();

    // A pending session is not listed until it is kept.
    const QUuid live = kr::test::addSession(*library, QString(), std::nullopt, Date{500}, 1, {}, {},
                                            std::nullopt, std::nullopt, true);
    kr::test::updateRecording(*library, live, QStringLiteral("words"), {}, 2, std::nullopt);
    // Still the one insert from the undo: neither adding the pending session nor writing to it may
    // signal a row.
    EXPECT_EQ(activeMirror->inserts, 1);
    library->keepPending(live);
    EXPECT_EQ(activeMirror->inserts, 2);
    // Its date of 500 is later than the others, which end at 100, so it enters at the top.
    EXPECT_EQ(active->rowOf(live), 0);
    expectInStep();

    // Deleted sessions leave the list; purging them changes nothing more.
    library->deleteSessions({ids[0], ids[5]});
    now = Date{2000};
    library->deleteSession(ids[3]);
    EXPECT_EQ(active->rowOf(ids[3]), -1);
    expectInStep();
    // Counted after the deletions, since those rows have already left the list. Purging must then
    // remove nothing from it a second time.
    const int removes = activeMirror->removes;
    library->purge({ids[0]});
    expectInStep();
    library->purgeAllDeleted();
    EXPECT_EQ(activeMirror->removes, removes);
    expectInStep();
}

TEST_F(SessionRowsModelTest, AnyMixOfChangesKeepsTheSignalsInStepWithTheLists) {
    // The fixed seed repeats the same sequence of choices on each run, so a failing step can be
    // reached again.
    QRandomGenerator random(20);
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        now = Date{1000.0 + step};
        // Each session is taken with a chance of one in four. The set can come out empty or hold
        // sessions that an action does not apply to, and both have to keep the list in step.
        QSet<QUuid> some;
        for (const auto& r : library->sessions()) {
            if (random.bounded(4) == 0)
                some.insert(r.id);
        }
        const auto rows = library->sessions();
        // Without rows there is nothing to draw from, so an unknown id stands in, and the actions
        // on one session are also tried with an id nobody has.
        const QUuid any = rows.empty() ? newUuid() : rows[random.bounded(int(rows.size()))].id;
        switch (random.bounded(9)) {
        case 0:
            library->deleteSessions(some);
            break;
        case 1:
            library->undoDelete();
            break;
        case 2:
            library->restore(some);
            break;
        case 3:
            library->rename(any, QStringLiteral("Title %1").arg(step));
            break;
        case 4:
            library->purge(some);
            break;
        case 5:
            // Dates run from 0 to 199 and the first sessions lie between 50 and 100, so new rows
            // land above, between and below them, and dates can coincide. About half of the added
            // sessions are pending and must not show up yet.
            kr::test::addSession(*library, QString(), std::nullopt,
                                 Date{double(random.bounded(200))}, 1, {}, {}, std::nullopt,
                                 std::nullopt, random.bounded(2) == 0);
            break;
        case 6:
            library->keepPending(any);
            break;
        case 7:
            library->adoptRecording(QStringLiteral("o.wav"), Date{double(random.bounded(200))}, 1,
                                    now);
            break;
        case 8:
            library->setSelectedIDs(some);
            library->deleteSelected();
            break;
        }
        expectInStep();
        // Once the mirror is out of step, later steps would fail as well. Stopping here leaves the
        // trace with the step that broke it.
        if (::testing::Test::HasFailure())
            break;
    }
}

TEST(SessionRowsModel, TwoFilesOfOneSessionAreListedAfterAReset) {
    test::LibraryFolders folders;
    const QUuid id = newUuid();
    {
        FileSessionStore store(folders.sessions(), folders.recordings());
        store.save(record(id, 5, "twice"));
        // The copy has another file name but the same id inside, so the store yields two rows that
        // cannot be told apart by id.
        ASSERT_TRUE(QFile::copy(store.filePath(id), folders.sessions() + "/copy.json"));
    }
    LibraryViewModel library(folders.fileStore(), Date{10});
    ActiveSessionsModel active(library);
    // Fatal mode ends the run at the tester's first finding, so this test needs no message
    // handler.
    QAbstractItemModelTester tester(&active, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(active.rowCount(), 2);
    // The rename goes by id, which two rows share. It must neither drop nor add one of them, and
    // the first row has to show the new title.
    library.rename(id, QStringLiteral("once renamed"));
    EXPECT_EQ(active.rowCount(), 2);
    EXPECT_EQ(active.data(active.index(0)).toString(), QStringLiteral("once renamed"));
}
