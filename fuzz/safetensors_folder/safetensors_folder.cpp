// A sharded model folder: model.safetensors.index.json and the shards it
// names. The input is the index, then "--8<--" lines between the bytes of
// two shards, written as model-00001-of-00002.safetensors and
// model-00002-of-00002.safetensors. Loading ends in a NeuralError or in a
// store whose every tensor lies inside its shard.
#include "FuzzSupport.h"
#include "KRNeural/Error.h"
#include "KRNeural/Safetensors.h"

using namespace kr::neural;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto p = kr::fuzz::parts(data, size, 3);
    const QString folder = kr::fuzz::freshScratchFolder(QStringLiteral("model"));
    const auto write = [&](const char* name, const std::string& content) {
        kr::fuzz::writeScratch(QStringLiteral("model/") + QLatin1String(name),
                               QByteArray::fromStdString(content));
    };
    write("model.safetensors.index.json", p[0]);
    write("model-00001-of-00002.safetensors", p[1]);
    write("model-00002-of-00002.safetensors", p[2]);
    try {
        const WeightStore store = WeightStore::openFolder(folder.toStdString());
        kr::fuzz::expectWithinNesting(p[0], "a shard index nested too deep was read");
        (void)store.tensorCount();
        for (const char* name : {"a", "b", "model.embed_tokens.weight"}) {
            if (const TensorInfo* t = store.find(name)) {
                unsigned sum = 0;
                for (std::size_t i = 0; i < t->byteSize; ++i)
                    sum += static_cast<unsigned>(t->data[i]);
                (void)sum;
            }
        }
    } catch (const NeuralError&) {
    }
    return 0;
}
