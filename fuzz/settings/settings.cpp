// The settings file: any content reads as values or is refused and kept, an
// integer reads as itself, and the next change writes a file of bounded size
// (or, refused, none at all).
#include "FuzzSupport.h"
#include "KRCore/UserDefaults.h"

#include <QFileInfo>
#include <cstdint>

using kr::UserDefaults;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content = kr::fuzz::bytes(data, size);
    const QString path = kr::fuzz::writeScratch(QStringLiteral("Defaults.json"), content);
    UserDefaults defaults(path);
    for (const char* key : {"k", "library.showsPlayer", ""}) {
        (void)defaults.object(key);
        (void)defaults.boolValue(key);
        const auto stored = defaults.object(key);
        const auto integer = defaults.integerValue(key);
        if (stored && stored->is_number_integer() && !stored->is_number_unsigned())
            kr::fuzz::expect(integer == stored->get<std::int64_t>(),
                             "an integer setting that reads as another number");
        (void)defaults.stringValue(key);
        (void)defaults.stringArray(key);
    }
    defaults.set("fuzz.changed", true);
    if (defaults.problem()) {
        QFile f(path);
        kr::fuzz::expect(f.open(QIODevice::ReadOnly) && f.readAll() == content,
                         "a refused settings file was written over");
    } else {
        kr::fuzz::expect(QFileInfo(path).size() <= UserDefaults::maxFileBytes,
                         "settings written larger than a settings file may be");
        kr::fuzz::expect(UserDefaults(path).boolValue("fuzz.changed") == true,
                         "a change that does not read back");
    }
    return 0;
}
