#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
// Without a window manager, Xvfb answers some of JUCE's atom requests with
// errors, and Xlib's default handler ends the process. Tests that open windows
// only need those errors ignored. Reached through dlopen so the test binary
// does not link libX11 itself.
int ignoreXError (void*, void*) { return 0; }

void installQuietXErrorHandler()
{
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set (&ignoreXError);
    }
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    installQuietXErrorHandler();
    return RUN_ALL_TESTS();
}
