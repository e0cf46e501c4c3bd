#pragma once

// Reading exported files back with the system's PDF tools, and making the
// destinations that refuse a file.

#include "KRDocuments/ExportInteraction.h"
#include "PDFToolTestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace kr::test {

struct PdfWord {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

struct PdfPage {
    double width = 0, height = 0;
    std::vector<PdfWord> words;
};

// The words of every page with their boxes (y grows downward from the top).
inline std::vector<PdfPage> pdfWords(const QString& path) {
    const ToolRun run = runTool("pdftotext", {"-bbox", path, "-"});
    std::vector<PdfPage> pages;
    static const QRegularExpression page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    static const QRegularExpression word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">(.*)</word>)re");
    for (const QString& line : QString::fromUtf8(run.out).split(u'\n')) {
        if (const auto m = page.match(line); m.hasMatch()) {
            pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        } else if (const auto w = word.match(line); w.hasMatch() && !pages.empty()) {
            pages.back().words.push_back({w.captured(1).toDouble(), w.captured(2).toDouble(),
                                          w.captured(3).toDouble(), w.captured(4).toDouble(),
                                          w.captured(5)});
        }
    }
    return pages;
}

inline QString pdfText(const QString& path) {
    return QString::fromUtf8(runTool("pdftotext", {path, "-"}).out);
}

// pdfinfo's "Key: value" lines.
inline QMap<QString, QString> pdfInfo(const QString& path) {
    QMap<QString, QString> info;
    for (const QString& line : QString::fromUtf8(runTool("pdfinfo", {path}).out).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

// The names in a folder, hidden ones included.
inline QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The colour an export is handed for secondary text on paper; the interface
// hands the light appearance's, black at its secondary strength.
inline QColor printedSecondary() {
    return QColor::fromRgbF(0, 0, 0, 0.55f);
}

// An interaction that answers for the user: the path to save to (nothing:
// cancel) and a record of the requests and alerts.
struct ScriptedUser {
    std::optional<QString> answer;
    std::vector<ExportInteraction::SaveRequest> requests;
    std::vector<ExportAlert> alerts;

    ExportInteraction interaction() {
        ExportInteraction i;
        i.chooseFile = [this](const ExportInteraction::SaveRequest& r) {
            requests.push_back(r);
            return answer;
        };
        i.showAlert = [this](const ExportAlert& a) { alerts.push_back(a); };
        return i;
    }
};

// A folder nobody may write to, for as long as the object lives. Root passes
// permission checks, so for root the calling thread (and the threads it
// starts meanwhile) also gives up overriding them.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path) : path_(std::move(path)) {
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        if (geteuid() == 0) {
            header_.version = _LINUX_CAPABILITY_VERSION_3;
            header_.pid = 0;
            if (syscall(SYS_capget, &header_, saved_) == 0) {
                __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
                lowered[0].effective &=
                    ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
                lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
            }
        }
    }
    ~ReadOnlyFolder() {
        if (lowered_)
            syscall(SYS_capset, &header_, saved_);
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    QString path_;
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

// A full disk, as far as this process can tell: files cannot grow beyond
// `bytes` (writes past it fail with "file too large" instead of a signal).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace kr::test
