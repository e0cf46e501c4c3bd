#pragma once

// The application core in process for the tests that start it: the capture
// fixture's scripted recognizer and backends, the library in an object store
// in the fixture's folder, and the scriptable engine.

#include "../capture/CaptureTestSupport.h"
#include "../library/LibraryTestSupport.h"
#include "FakeInferenceEngine.h"
#include "app/AppCore.h"

#include <QDir>
#include <memory>

namespace kr::test {

class AppCoreFixture : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        QDir().mkpath(recordingsDir);
        QDir().mkpath(dir.filePath("Models"));
        QDir().mkpath(dir.filePath("Store"));
    }

    std::unique_ptr<SessionStoring> objectStore() const {
        SessionModelContainer container(dir.filePath("Store/KestrelRoom.store"), false);
        return std::make_unique<ObjectSessionStore>(
            container, recordingsDir, QStringLiteral("local"), dir.filePath("Sessions"));
    }

    // What start-up is given: the fixture's defaults, a fixed date, the capture
    // model, store, engine and translation service; withModel puts an insight
    // model folder in place. The update check is off.
    ui::AppCore::Options coreOptions(bool withModel) {
        if (withModel)
            QDir().mkpath(dir.filePath("Models/insight"));
        ui::AppCore::Options o;
        o.defaults = defaults;
        o.now = [] { return Date{10'000}; };
        o.makeCapture = [this] {
            make();
            return std::move(model);
        };
        o.openStore = [this] {
            return ui::LibraryViewModel::StoreChoice{objectStore(), fallbackStore, std::nullopt};
        };
        o.modelsFolder = dir.filePath("Models");
        o.makeEngine = [this](const QString& folder) {
            engineFolder = folder;
            return engine;
        };
        o.makeTranslationService = [this] { return translationService; };
        o.permissionRows = [] { return ui::PermissionsViewModel::Items{}; };
        o.updateConfiguration = ui::UpdateCheckClient::Configuration::unconfigured();
        return o;
    }

    // The store start-up opens reports that it fell back to a fresh one.
    bool fallbackStore = false;
    // None: this computer cannot translate.
    std::shared_ptr<translation::TranslationService> translationService;
    std::shared_ptr<FakeInferenceEngine> engine = std::make_shared<FakeInferenceEngine>();
    // The models folder the core gave the engine.
    QString engineFolder;
    std::unique_ptr<ui::AppCore> core;
};

} // namespace kr::test
