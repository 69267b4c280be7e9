#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>

namespace
{
    /** A bare X server, such as the tests' Xvfb, has no window manager to have
        named the atoms of its window protocols, and JUCE, which asks for them
        only if they exist, would then open windows with unnamed properties
        that the server refuses. Naming them first, as any desktop has, lets
        the tests put the editor on screen. The connection stays open: a bare
        server forgets its atoms when its last client leaves. */
    Display* nameWindowManagerAtoms()
    {
        auto* display = XOpenDisplay (nullptr);
        if (display != nullptr)
            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                      "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                XInternAtom (display, name, False);
        return display;
    }
}
#endif

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
   #if JUCE_LINUX
    std::unique_ptr<Display, decltype (&XCloseDisplay)> desktop (nameWindowManagerAtoms(), XCloseDisplay);
   #endif
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
