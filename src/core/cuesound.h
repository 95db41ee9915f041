#pragma once

#include <QUrl>

#include <functional>

// A sound the control window plays at zero. The media stack behind it lives
// in a module of its own (see CueSoundFactory), so a start that never arms
// a cue does not load it. Plain virtual functions and a callback rather than
// signals: the module and the program each have their own copy of anything
// with a meta-object.
class CueSound
{
public:
    enum class State { Stopped, Playing, Paused };

    virtual ~CueSound() = default;

    virtual QUrl source() const = 0;
    virtual void setSource(const QUrl &file) = 0;
    // Plays from the beginning, restarting a sound that still plays.
    virtual void restart() = 0;
    // Called with each change of the playback state.
    virtual void setStateListener(std::function<void(State)> listener) = 0;
};
