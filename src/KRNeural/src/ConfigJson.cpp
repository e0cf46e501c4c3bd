/*
 * Turns the text of a model's configuration into checked values and raises NeuralError at the
 * first thing it refuses. The text is parsed into a JSON object first; the other two readers take
 * that object, or one nested in it, and look up single keys. Quantization settings pass through
 * the same integer check as other keys before they are narrowed to the supported values.
 */
#include "ConfigJson.h"

#include "KRCore/JsonNesting.h"
#include "KRNeural/Error.h"

#include <cstdint>
#include <string>

namespace kr::neural::config_json {

using nlohmann::json;

json parseObject(const std::string& text, const char* file) {
    // Runs before the parser, so that text nested too deeply is refused without being parsed.
    if (json_nesting::nestsDeeperThan(text))
        throw NeuralError(std::string(file) + " nests deeper than " +
                          std::to_string(json_nesting::maxDepth) + " levels");
    json value;
    try {
        value = json::parse(text);
    } catch (const json::exception& e) {
        throw NeuralError(std::string(file) + " is not valid JSON (" + e.what() + ")");
    }
    if (!value.is_object())
        throw NeuralError(std::string(file) + " is not a JSON object");
    return value;
}

int positiveInt(const json& config, const char* key, int upperBound) {
    auto it = config.find(key);
    // A number written as 4.0 is a float to the JSON library and is refused here, like a missing
    // key.
    if (it == config.end() || !it->is_number_integer())
        throw NeuralError(std::string("config.json: \"") + key + "\" is missing or not an integer");
    // Read as 64 bits, so that 4294967297 is compared with the bound as it stands and not first
    // narrowed to 1.
    const auto v = it->get<std::int64_t>();
    if (v <= 0 || v > upperBound)
        throw NeuralError(std::string("config.json: \"") + key + "\" is out of range");
    return static_cast<int>(v);
}

std::optional<QuantizationConfig> quantization(const json& config) {
    auto it = config.find("quantization");
    if (it == config.end() || it->is_null())
        return std::nullopt;
    if (!it->is_object())
        throw NeuralError("config.json: \"quantization\" is not an object");
    QuantizationConfig q;
    q.groupSize = positiveInt(*it, "group_size", 1024);
    q.bits = positiveInt(*it, "bits", 32);
    if (q.bits != 4 && q.bits != 8)
        throw NeuralError("config.json: unsupported quantization bits " + std::to_string(q.bits));
    if (q.groupSize != 32 && q.groupSize != 64 && q.groupSize != 128)
        throw NeuralError("config.json: unsupported quantization group_size " +
                          std::to_string(q.groupSize));
    return q;
}

} // namespace kr::neural::config_json
