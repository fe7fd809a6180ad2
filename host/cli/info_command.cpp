/*
 * Prints a plain text description of a module: first what the module itself reports, then what a
 * newly created effect says of its pins and parameters. The effect is created with a host model,
 * and registering its parameters fills the list in that model, which is then printed one line per
 * parameter. The helpers in the unnamed namespace turn flags and type codes into words and append
 * range, labels and current value to that line.
 */
#include "host/cli/info_command.h"

#include <cstring>
#include <string>

#include "host/cli/exit_status.h"
#include "host/lib/effect_client.h"
#include "host/lib/host_model.h"

namespace {

// Names the known bits in table order, joined by bars: FMT_PLAY_BUFFER with FMT_DOUBLE64 gives
// "play buffer | double64". Bits outside the table are not shown, so a value made only of those
// reads "none", as 0 does.
std::string describeFlags(int32_t flags) {
    static constexpr struct {
        int32_t bit;
        const char* name;
    } kBits[] = {{FMT_VECTOR, "vector"},     {FMT_PLAY_BUFFER, "play buffer"},
                 {FMT_INT32, "int32"},       {FMT_INT16, "int16"},
                 {FMT_INT8, "int8"},         {FMT_FLOAT32, "float32"},
                 {FMT_DOUBLE64, "double64"}, {FMT_KEEP_LENGTH, "keep length"}};
    std::string text;
    for (const auto& bit : kBits) {
        if ((flags & bit.bit) == 0) continue;
        if (!text.empty()) text += " | ";
        text += bit.name;
    }
    return text.empty() ? "none" : text;
}

const char* typeName(int32_t valueType) {
    switch (valueType) {
        case PARAM_TYPE_INT32:
            return "int32";
        case PARAM_TYPE_F64:
            return "f64";
        case PARAM_TYPE_TEXT:
            return "text";
        case PARAM_TYPE_BYTE:
            return "byte";
        case PARAM_TYPE_STREAM_FORMAT:
            return "stream format";
        default:
            return "unknown";
    }
}

void printExtension(const qbhost::RegisteredParameter& parameter, std::FILE* out) {
    const auto& bytes = parameter.extensionBytes;
    // The kind decides which record the raw bytes are read as, so it has to be looked at before
    // they are. A parameter with another kind, or with none, adds nothing to its line.
    switch (parameter.extensionKind()) {
        case PARAM_EXT_RANGE: {
            const auto range = qbhost::recordFromBytes<ParamRange>(bytes);
            std::fprintf(out, ", range %.10g .. %.10g", range.minimum, range.maximum);
            break;
        }
        case PARAM_EXT_COMMAND: {
            const auto command = qbhost::recordFromBytes<ParamCommand>(bytes);
            // The precision stops printf after PARAM_NAME_BYTES characters, so a label of that
            // full length needs no terminating zero.
            std::fprintf(out, ", command \"%.*s\"", PARAM_NAME_BYTES, command.label);
            break;
        }
        case PARAM_EXT_LABELS: {
            const auto labels = qbhost::recordFromBytes<ParamLabels>(bytes);
            std::fprintf(out, ", labels \"%.*s\" / \"%.*s\"", PARAM_NAME_BYTES, labels.firstLabel,
                         PARAM_NAME_BYTES, labels.secondLabel);
            break;
        }
        default:
            break;
    }
}

// What GetParameter answers for a new effect, for the value types that print as one line.
void printCurrentValue(const qbhost::EffectClient& effect,
                       const qbhost::RegisteredParameter& parameter, std::FILE* out) {
    const ParamDescriptor& descriptor = parameter.descriptor;
    // The variable handed to getParameter must have the type the descriptor names, since the
    // effect writes through an untyped pointer. Each starts at zero, so a value the effect does
    // not write prints as 0 or as empty text.
    switch (descriptor.valueType) {
        case PARAM_TYPE_F64: {
            double value = 0.0;
            effect.getParameter(descriptor.index, &value);
            std::fprintf(out, ", now %.10g", value);
            break;
        }
        case PARAM_TYPE_INT32: {
            int32_t value = 0;
            effect.getParameter(descriptor.index, &value);
            std::fprintf(out, ", now %d", value);
            break;
        }
        case PARAM_TYPE_TEXT: {
            // One byte longer than the value and zeroed, so a text that fills all its bytes is
            // still terminated.
            char text[PARAM_TEXT_VALUE_BYTES + 1] = {};
            effect.getParameter(descriptor.index, text);
            std::fprintf(out, ", now \"%.*s\"", PARAM_TEXT_VALUE_BYTES, text);
            break;
        }
        case PARAM_TYPE_BYTE: {
            // "Reset" is a command: reading it means nothing.
            if (parameter.extensionKind() == PARAM_EXT_COMMAND) break;
            uint8_t value = 0;
            effect.getParameter(descriptor.index, &value);
            std::fprintf(out, ", now %u", static_cast<unsigned>(value));
            break;
        }
        default:
            break;
    }
}

}  // namespace

int runInfoCommand(const qbhost::Module& module, std::FILE* out) {
    const qbhost::ModuleInfo info = qbhost::queryModuleInfo(module);
    std::fprintf(out, "host:     quenbar-host %s\n", QUENBAR_VERSION);
    std::fprintf(out, "module:   %s\n", module.path().c_str());
    std::fprintf(out, "name:     %s\n", info.name);
    std::fprintf(out, "kind:     %d\n", info.kind);
    std::fprintf(out, "pins:     %d in, %d out (info flag %d)\n", info.info.inputCount,
                 info.info.outputCount, info.info.infoFlag);

    // Declared before the effect and so destroyed after it: the effect reports its parameters to
    // this object later on, without being handed it again.
    qbhost::HostModel host;
    auto effect = qbhost::EffectClient::create(module, host);
    // The lines about the module are already on `out` at this point; only the error goes to
    // standard error.
    if (!effect) {
        std::fprintf(stderr, "error: the module created no effect\n");
        return kExitFailure;
    }
    for (const int32_t direction : {PIN_DIRECTION_INPUT, PIN_DIRECTION_OUTPUT}) {
        for (int32_t index = 0; index < 2; ++index) {
            // Name and format are cleared for each pin, so a pin the effect does not describe
            // shows an empty name, no flags and length 0, not the values of the pin before.
            char name[64] = {};
            effect->getPinName(index, direction, name);
            PinFormat format{};
            effect->getPinFormat(index, direction, &format);
            std::fprintf(out, "%s pin %d: \"%s\", %s, length %d\n",
                         direction == PIN_DIRECTION_INPUT ? "input " : "output", index, name,
                         describeFlags(format.flags).c_str(), format.length);
        }
    }
    // Has to come before the list is read: the parameters reach host.parameters through this call.
    effect->registerParameters();
    std::fprintf(out, "parameters (%zu):\n", host.parameters.size());
    for (const auto& parameter : host.parameters) {
        std::fprintf(out, "  %d \"%s\": %s (%d bytes), %s", parameter.descriptor.index,
                     parameter.name().c_str(), typeName(parameter.descriptor.valueType),
                     parameter.descriptor.valueSize, parameter.enabled ? "enabled" : "disabled");
        // Both helpers start their text with a comma and print no line end, so the line stays open
        // until the newline below.
        printExtension(parameter, out);
        printCurrentValue(*effect, parameter, out);
        std::fprintf(out, "\n");
    }
    return kExitSuccess;
}
