#pragma once

#include "device/dispatch/MIDIListener.h"
#include "foundation/ReverseListenerList.h"

#include <utility>

/** How a decoder tells the dispatcher's listeners of what it decoded: every call reaches each
    registered listener, last registered first. It can tell, not register or remove. */
class ListenerNotifier
{
public:
    explicit ListenerNotifier (ReverseListenerList<MIDIListener>& listenersToTell) noexcept
        : listeners (listenersToTell)
    {
    }

    /** Calls callback (MIDIListener&) on every listener. */
    template <typename Callback>
    void tell (Callback&& callback) const
    {
        listeners.callReverse (std::forward<Callback> (callback));
    }

private:
    ReverseListenerList<MIDIListener>& listeners;
};
