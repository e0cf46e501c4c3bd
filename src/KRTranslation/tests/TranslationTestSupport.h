#pragma once

#include "KRInference/TranslationLanguage.h"
#include "KRTranslation/TranslationModel.h"

#include <QCoreApplication>
#include <QLocale>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <ostream>

// Readable strings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kr::test {

inline TranslationLanguage lang(const char* identifier) {
    return TranslationLanguage(QString::fromUtf8(identifier));
}

// Runs one system-translation pass the way a driver does: takes the pending
// chunk, opens a pass and answers it at once. False when nothing was pending.
inline bool answerPending(translation::TranslationModel& model,
                          const std::function<QString(const QString&)>& translate) {
    const auto chunk = model.pendingChunk();
    if (!chunk)
        return false;
    const int token = model.beginTranslating();
    model.applyTranslation(*chunk, translate(*chunk), token);
    return true;
}

// Answers every pending chunk until the model has nothing left to offer.
inline int answerAll(translation::TranslationModel& model,
                     const std::function<QString(const QString&)>& translate) {
    int passes = 0;
    while (answerPending(model, translate) && passes < 10000)
        ++passes;
    return passes;
}

inline QString upper(const QString& s) {
    return s.trimmed().toUpper();
}

// Counts the emissions of one signal.
class SignalCount {
public:
    template <typename Sender, typename Signal>
    SignalCount(Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &context_, [this] { ++count_; });
    }
    int count() const { return count_; }

private:
    QObject context_;
    int count_ = 0;
};

// Sets the default locale for one test and puts the previous one back.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) : previous_(QLocale()) {
        QLocale::setDefault(locale);
    }
    ~DefaultLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

} // namespace kr::test
