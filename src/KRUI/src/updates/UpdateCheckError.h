/*
 * Carries one failed check as a kind plus the detail that kind needs. The constructor is private,
 * so errors are made through the named factories, which keep a description to network and a
 * nonzero status to serverError.
 */
#pragma once

#include <QString>
#include <exception>

namespace kr::ui {

// Every way a check can fail, as the one error a fetch throws.
class UpdateCheckError : public std::exception {
public:
    enum class Kind { network, serverError, unconfigured, unreadableAnswer };

    static UpdateCheckError network(QString description) {
        return {Kind::network, std::move(description), 0};
    }
    static UpdateCheckError serverError(int status) { return {Kind::serverError, {}, status}; }
    static UpdateCheckError unconfigured() { return {Kind::unconfigured, {}, 0}; }
    static UpdateCheckError unreadableAnswer() { return {Kind::unreadableAnswer, {}, 0}; }

    Kind kind() const { return kind_; }
    const QString& description() const { return description_; } // network
    int status() const { return status_; }                      // serverError

    // The user-facing text in the interface language.
    QString message() const;
    // Fixed text for code that catches plain std::exception; the view model catches this type
    // first and shows message() instead.
    const char* what() const noexcept override { return "update check failed"; }

    // Compares member by member because a defaulted operator would be deleted: the std::exception
    // base has no operator==.
    friend bool operator==(const UpdateCheckError& a, const UpdateCheckError& b) {
        return a.kind_ == b.kind_ && a.description_ == b.description_ && a.status_ == b.status_;
    }

private:
    UpdateCheckError(Kind kind, QString description, int status)
        : kind_(kind), description_(std::move(description)), status_(status) {}

    Kind kind_;
    QString description_;
    int status_;
};

} // namespace kr::ui
