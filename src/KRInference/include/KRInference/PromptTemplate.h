#pragma once

#include "KRCore/Vertical.h"

#include <QString>
#include <QUuid>
#include <utility>

namespace kr {

// A named prompt template for a professional field. A plain value of the
// module's interface; it is neither stored nor encoded, and its user-message
// format has no placeholder syntax since nothing fills it in.
struct PromptTemplate {
    PromptTemplate(QUuid id, QString name, Vertical vertical, QString systemPrompt,
                   QString userPromptFormat, bool isBuiltIn)
        : id_(id), name(std::move(name)), vertical(vertical), systemPrompt(std::move(systemPrompt)),
          userPromptFormat(std::move(userPromptFormat)), isBuiltIn(isBuiltIn) {}

    const QUuid& id() const { return id_; }

private:
    QUuid id_;

public:
    QString name;
    Vertical vertical;
    QString systemPrompt;
    QString userPromptFormat;
    bool isBuiltIn;

    friend bool operator==(const PromptTemplate& a, const PromptTemplate& b) {
        return a.id_ == b.id_ && a.name == b.name && a.vertical == b.vertical &&
               a.systemPrompt == b.systemPrompt && a.userPromptFormat == b.userPromptFormat &&
               a.isBuiltIn == b.isBuiltIn;
    }
};

} // namespace kr
