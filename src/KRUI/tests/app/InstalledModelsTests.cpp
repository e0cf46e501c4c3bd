// The models as a user gets them: scripts/models installs tiny generated ones
// from a hub on a loopback address (scripts/tests/fake_hub.py, HTTPS with a
// throw-away certificate) into the user's data folder, where the
// application's lookup finds them; then the speech model transcribes and the
// language model drafts a title.
#include "AwaitTask.h"
#include "KRInference/EngineCoordinator.h"
#include "KRInferenceLocal/LocalInferenceEngine.h"
#include "TinyModels.h"

#include <KRCore/AppFolders.h>
#include <KRCore/Futures.h>
#include <KRCore/ModelFolders.h>
#include <KRTranscription/WhisperTranscriber.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>

using namespace kr;

namespace {

const QString sourceDir = QStringLiteral(KR_SOURCE_DIR);

class InstalledModels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        const QString hubRoot = work.filePath("hub");
        const std::string whisper = work.filePath("hub/tiny/whisper").toStdString();
        ASSERT_EQ(
            test::runTool("make_tiny_whisper.py", "--out '" + whisper +
                                                      "' --tokenizer '" KR_FIXTURES_DIR
                                                      "/tokenizers/whisper/hf-whisper-tiny' --d 64 "
                                                      "--target-positions 64 --dtype f16"),
            0);
        ASSERT_TRUE(test::writeTinyModel(work.filePath("hub/tiny/chat").toStdString(),
                                         "--family qwen3 --chat-template qwen3 --seed 3"));
        cert = work.filePath("cert.pem");
        const QString key = work.filePath("key.pem");
        ASSERT_EQ(QProcess::execute("openssl",
                                    {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                     key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                                     "-addext", "subjectAltName=IP:127.0.0.1"}),
                  0);
        hub.setProgram("/usr/bin/python3");
        hub.setArguments({sourceDir + "/scripts/tests/fake_hub.py", "--root", hubRoot, "--cert",
                          cert, "--key", key});
        hub.start();
        ASSERT_TRUE(hub.waitForStarted(10000));
        ASSERT_TRUE(hub.waitForReadyRead(20000)) << "the hub printed no port";
        port = QString::fromUtf8(hub.readLine()).trimmed();
        ASSERT_FALSE(port.isEmpty());
    }
    void TearDown() override {
        hub.kill();
        hub.waitForFinished(5000);
    }

    // scripts/models as a user runs it from the source tree: no --dest, so
    // into the user's data folder.
    int installModels(QString* said) {
        QProcess models;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SSL_CERT_FILE", cert);
        env.remove("HF_ENDPOINT");
        models.setProcessEnvironment(env);
        models.start("/usr/bin/python3",
                     {sourceDir + "/scripts/models", "--hub", "https://127.0.0.1:" + port, "--asr",
                      "tiny/whisper@main", "--insight", "tiny/chat@main"});
        if (!models.waitForFinished(300000))
            return -1;
        *said = QString::fromUtf8(models.readAllStandardError());
        return models.exitStatus() == QProcess::NormalExit ? models.exitCode() : -1;
    }

    QTemporaryDir work;
    QProcess hub;
    QString cert;
    QString port;
};

TEST_F(InstalledModels, TheApplicationFindsAndRunsWhatTheCommandInstalled) {
    const QString user = *AppFolders::dataHome() + "/KestrelRoom/Models";
    EXPECT_EQ(ModelFolders::find("asr").problem, ModelFolders::Problem::missing);
    QString said;
    ASSERT_EQ(installModels(&said), 0) << said.toStdString();

    // Found where the application looks, in the user's folder.
    const auto speech = ModelFolders::find("asr");
    const auto language = ModelFolders::find("insight");
    ASSERT_TRUE(speech.folder) << said.toStdString();
    ASSERT_TRUE(language.folder);
    EXPECT_EQ(*speech.folder, QDir(user + "/asr").canonicalPath());
    EXPECT_EQ(*language.folder, QDir(user + "/insight").canonicalPath());
    EXPECT_TRUE(QFileInfo::exists(user + "/models.lock.json"));

    // The speech model, in the runtime's 8-bit layout now, transcribes three
    // seconds of a chirp through the recognizer the live transcriber uses.
    transcription::WhisperTranscriber recognizer("asr", QUrl::fromLocalFile(*speech.folder));
    ASSERT_NO_THROW(waitForResult(recognizer.prepare()));
    std::vector<float> samples(48000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * float(std::sin(0.05 * double(i) + 1e-6 * double(i * i)));
    EXPECT_NO_THROW(waitForResult(recognizer.transcribe(samples, {})));
    const auto detected = waitForResult(recognizer.detectedLanguage());
    ASSERT_TRUE(detected);
    EXPECT_FALSE(detected->isEmpty());

    // The language model drafts a title through the application's coordinator.
    LocalInferenceEngine::Options options;
    options.threads = 1;
    options.seed = 7;
    auto engine = std::make_shared<LocalInferenceEngine>(language.folder->toStdString(),
                                                         std::nullopt, options);
    EngineCoordinator coordinator(engine);
    test::awaitTask(coordinator.title(QStringLiteral("xq zk vj qx kz jv xq zk. vj qx kz."), "en"));
    EXPECT_EQ(engine->loadCount(), 1);
    const auto request = engine->lastRequest();
    EXPECT_EQ(request.outcome, LocalInferenceEngine::RequestRecord::Outcome::finished);
    EXPECT_GT(request.generatedTokens, 0);

    // A second run finds both complete.
    ASSERT_EQ(installModels(&said), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("asr: tiny/whisper@main is complete")) << said.toStdString();
}

} // namespace
