#include "osccommand.h"

#include "oscendpoint.h"
#include "remoteactions.h"

#include <lo/lo.h>

#include <arpa/inet.h>
#include <cstring>
#include <optional>

namespace {

constexpr char kPrefix[] = "/tessarin/";
constexpr int kPrefixLength = sizeof(kPrefix) - 1;
constexpr char kBundleTag[] = "#bundle"; // with its terminator: 8 bytes
constexpr int kBundleHeader = 16;        // the tag and a time tag

bool isBundle(const char *data, int size)
{
    return size >= 8 && std::memcmp(data, kBundleTag, 8) == 0;
}

bool isOurs(const char *data, int size)
{
    return size > kPrefixLength && std::memcmp(data, kPrefix, kPrefixLength) == 0;
}

quint32 bigEndian32(const char *data)
{
    quint32 value;
    std::memcpy(&value, data, 4);
    return ntohl(value);
}

// Collects the messages of a bundle, walking nested bundles down to
// kMaxBundleDepth. False when the bundle is malformed or nested deeper.
// Time tags are ignored; everything runs at once.
bool collectMessages(char *data, int size, int depth, std::vector<std::pair<char *, int>> &out)
{
    if (depth > OscEndpoint::kMaxBundleDepth || size < kBundleHeader || size % 4 != 0)
        return false;
    int pos = kBundleHeader;
    while (pos < size) {
        if (size - pos < 4)
            return false;
        const quint32 length = bigEndian32(data + pos);
        pos += 4;
        if (length == 0 || length % 4 != 0 || length > quint32(size - pos))
            return false;
        char *element = data + pos;
        if (isBundle(element, int(length))) {
            if (!collectMessages(element, int(length), depth + 1, out))
                return false;
        } else {
            out.emplace_back(element, int(length));
        }
        pos += int(length);
    }
    return true;
}

// Each argument as an int, a double or a QString, or an invalid QVariant
// for a type no address takes. OSC aligns arguments to 4 bytes, lo_arg
// wants 8: the values are read as bytes.
QVariantList argumentsOf(lo_message message)
{
    const char *types = lo_message_get_types(message);
    lo_arg **argv = lo_message_get_argv(message);
    const int argc = lo_message_get_argc(message);
    QVariantList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        const char *data = reinterpret_cast<const char *>(argv[i]);
        switch (types[i]) {
        case LO_INT32: {
            qint32 value;
            std::memcpy(&value, data, sizeof value);
            args.append(int(value));
            break;
        }
        case LO_FLOAT: {
            float value;
            std::memcpy(&value, data, sizeof value);
            args.append(double(value));
            break;
        }
        case LO_STRING:
            args.append(QString::fromUtf8(data));
            break;
        default:
            args.append(QVariant());
            break;
        }
    }
    return args;
}

// Numbers where the action counts, text where it reads words; a view takes
// either. The action table then checks the values themselves.
bool argumentFits(const QString &parameter, const QVariant &value)
{
    const bool isText = value.typeId() == QMetaType::QString;
    const bool isNumber = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Double;
    const bool wantsText = parameter == QLatin1String("text") ||
                           parameter == QLatin1String("direction") ||
                           parameter == QLatin1String("until");
    const bool wantsNumber =
        parameter == QLatin1String("seconds") || parameter == QLatin1String("index");
    return !((wantsText && !isText) || (wantsNumber && !isNumber) || (!isText && !isNumber));
}

std::optional<OscCommand> commandOf(const QString &name, const QVariantList &args,
                                    const RemoteActions &actions)
{
    OscCommand command;
    if (name == QLatin1String("state")) {
        command.isStateRequest = true;
        return args.isEmpty() ? std::optional(command) : std::nullopt;
    }
    if (!RemoteActions::exists(name))
        return std::nullopt;
    command.action = name;
    const QStringList parameters = RemoteActions::parametersOf(name);
    if (parameters.isEmpty())
        return args.isEmpty() ? std::optional(command) : std::nullopt;
    if (args.size() != 1)
        return std::nullopt;
    // The first parameter the argument's type fits: a message's text, or
    // the number of a ready-made one.
    for (const QString &parameter : parameters) {
        if (argumentFits(parameter, args.first())) {
            command.params.insert(parameter, args.first());
            break;
        }
    }
    if (command.params.isEmpty())
        return std::nullopt;
    if (!actions.check(name, command.params).ok())
        return std::nullopt;
    return command;
}

// False for a malformed message or a bad one of ours; a message to another
// address adds nothing.
bool parseMessage(char *data, int size, const RemoteActions &actions, std::vector<OscCommand> &out)
{
    int result = 0;
    lo_message message = lo_message_deserialise(data, size_t(size), &result);
    if (!message)
        return false;
    std::optional<OscCommand> command;
    const bool ours = isOurs(data, size);
    if (ours) {
        command =
            commandOf(QString::fromLatin1(data + kPrefixLength), argumentsOf(message), actions);
    }
    lo_message_free(message);
    if (!ours)
        return true;
    if (!command)
        return false;
    out.push_back(std::move(*command));
    return true;
}

} // namespace

bool OscCommand::parsePacket(char *data, int size, const RemoteActions &actions,
                             std::vector<OscCommand> &out)
{
    out.clear();
    if (!isBundle(data, size)) {
        // Anything not addressed to us costs one comparison.
        if (!isOurs(data, size))
            return true;
        return parseMessage(data, size, actions, out);
    }
    std::vector<std::pair<char *, int>> messages;
    if (!collectMessages(data, size, 1, messages))
        return false;
    for (const auto &[message, length] : messages) {
        if (!parseMessage(message, length, actions, out)) {
            out.clear();
            return false;
        }
    }
    return true;
}
