// What the capture model says of a live recording whose speech model does not
// load: which model, where it was looked for or why it failed, and the
// command that installs it. The recording itself is the session's (KRSession's
// tests).
#include "CaptureTestSupport.h"

using namespace kr;
using namespace kr::test;
using namespace kr::ui;
using transcription::TranscriptionError;

namespace {

class RecordingRun : public CaptureFixture {};

TEST_F(RecordingRun, TheMessageNamesTheSpeechModelWhereItWasLookedForAndTheCommand) {
    const QString base = CaptureViewModel::transcriptionUnavailableMessage() + u' ';
    ModelFolders::Lookup missing;
    missing.name = "asr";
    missing.searched = {"/opt/kr/share/kestrel-room/Models/asr", "/data/KestrelRoom/Models/asr"};
    ModelFolders::Lookup incomplete = missing;
    incomplete.problem = ModelFolders::Problem::incomplete;
    incomplete.problemFolder = "/opt/kr/share/kestrel-room/Models/asr";
    incomplete.problemFiles = {"model.safetensors"};
    ModelFolders::Lookup present = missing;
    present.problem = ModelFolders::Problem::none;
    present.folder = "/data/KestrelRoom/Models/asr";
    struct Case {
        ModelFolders::Lookup lookup;
        QString failure;
        QString expected;
    };
    const Case cases[] = {
        {missing, "the speech model folder does not exist",
         "The speech model (“asr”) is not installed; it was looked for in "
         "/opt/kr/share/kestrel-room/Models/asr and /data/KestrelRoom/Models/asr. Run "
         "scripts/models to install it."},
        {incomplete, "no model folder",
         "The speech model (“asr”) in /opt/kr/share/kestrel-room/Models/asr is incomplete: "
         "model.safetensors missing. Run scripts/models to install it."},
        // A folder that fails to load: the loader's reason names the file.
        {present, "model.safetensors: header length 9999999 exceeds the file.",
         "The speech model (“asr”) in /data/KestrelRoom/Models/asr could not be loaded: "
         "model.safetensors: header length 9999999 exceeds the file. Run scripts/models to "
         "install it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        speechModel = c.lookup;
        transcriber->failPrepare(
            std::make_exception_ptr(TranscriptionError::modelLoadFailed(c.failure)));
        make();
        startLive();
        EXPECT_EQ(model->lastError().value_or(QString()).toStdString(),
                  (base + c.expected).toStdString());
        stopAndWait();
        model.reset();
        backends.clear();
    }
}

} // namespace
