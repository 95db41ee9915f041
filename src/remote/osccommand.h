#pragma once

#include <QString>
#include <QVariantMap>

#include <vector>

class RemoteActions;

// One OSC message for us, decoded and checked against the action table
// before anything runs: its address, its argument types and count, and the
// values themselves. A packet is a message or a bundle; a bundle runs whole
// or not at all, so one bad message of ours anywhere in it, nested bundles
// included, drops every message. Messages to other addresses than ours
// (a lighting desk's own cues in the same bundle) are passed over.
struct OscCommand
{
    bool isStateRequest = false; // /tessarin/state: reply, no action
    QString action;
    QVariantMap params;

    // The commands of a packet in order, or false (and nothing) when any
    // part of it is malformed or not a valid command.
    static bool parsePacket(char *data, int size, const RemoteActions &actions,
                            std::vector<OscCommand> &out);
};
