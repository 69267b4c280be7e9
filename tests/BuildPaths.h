#pragma once

/** Where this build's files are. Each test binary gets these from one small
    generated file (plimosynth_add_build_paths in tests/CMakeLists.txt), so that
    the test files themselves read the same in every clone and ccache finds
    them there. A binary defines only the paths it names. */
namespace build_paths
{
    extern const char* const sourceDir;     ///< the checkout
    extern const char* const renderBinary;  ///< plimosynth-render
    extern const char* const manualHtml;    ///< the HTML manual
    extern const char* const vst3Presets;   ///< the .vstpreset files the build made
    extern const char* const plimosynth55Vst3; ///< the module inside each edition's VST3 bundle
    extern const char* const plimosynth10Vst3;
}
