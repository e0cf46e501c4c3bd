#pragma once

#include "KRInference/TranslationLanguage.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kr::translation {

// Something that translates one text. An absent or automatic source lets the
// translator find the language itself; failures are thrown.
class Translator {
public:
    virtual ~Translator() = default;
    virtual QCoro::Task<QString> translate(QString text, std::optional<TranslationLanguage> source,
                                           TranslationLanguage target) = 0;
};

// A translator that does not translate: the text comes back tagged with the
// target ("[fr] Hello"), the empty text as it is. For places that need a
// translator where none should run.
class EchoTranslator final : public Translator {
public:
    static QString echo(const QString& text, const TranslationLanguage& target) {
        if (text.isEmpty())
            return QString();
        return u'[' + target.identifier() + QStringLiteral("] ") + text;
    }
    QCoro::Task<QString> translate(QString text, std::optional<TranslationLanguage>,
                                   TranslationLanguage target) override {
        co_return echo(text, target);
    }
};

} // namespace kr::translation
