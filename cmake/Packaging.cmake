# Debian packages, one per component: each edition (named and versioned as
# the edition) and the renderer they share, so that both editions install
# side by side. CPack makes one package per run: scripts/package runs it for
# each component with CPACK_COMPONENTS_ALL set to that component, and the
# package's version follows from the component.

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VENDOR "plimosynth")
set(CPACK_PACKAGE_CONTACT "plimosynth <plimosynth@plimosynth.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://plimosynth.org")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/cpack-versions.cmake.in
               ${CMAKE_BINARY_DIR}/cpack-versions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack-versions.cmake)

set(CPACK_DEBIAN_PLIMOSYNTH55_PACKAGE_NAME plimosynth55)
set(CPACK_DEBIAN_PLIMOSYNTH10_PACKAGE_NAME plimosynth10)
set(CPACK_DEBIAN_PLIMOSYNTH-RENDER_PACKAGE_NAME plimosynth-render)
set(CPACK_DEBIAN_PLIMOSYNTH55_PACKAGE_SUGGESTS plimosynth-render)
set(CPACK_DEBIAN_PLIMOSYNTH10_PACKAGE_SUGGESTS plimosynth-render)

string(CONCAT edition_description
    "or its on-screen keyboard: twenty oscillator types (small FM patches,\n"
    "shaped saws and pulses, band-limited generators), a shaped filter\n"
    "envelope, two tone filters, a bass cut that follows the pitch and five\n"
    "keyboard modes that rewrite what is played. It runs as a standalone\n"
    "program and as LV2 and VST3 plugins.\n")
string(CONCAT CPACK_COMPONENT_PLIMOSYNTH55_DESCRIPTION
    "eight-voice polyphonic synthesizer, plimosynth55 edition\n"
    "plimosynth55 is a small software synthesizer played from a MIDI keyboard\n"
    ${edition_description}
    "plimosynth10 is the same synthesizer with its tone filters set lower.")
string(CONCAT CPACK_COMPONENT_PLIMOSYNTH10_DESCRIPTION
    "eight-voice polyphonic synthesizer, plimosynth10 edition\n"
    "plimosynth10 is a small software synthesizer played from a MIDI keyboard\n"
    ${edition_description}
    "Its tone filters sit 0.05 times as high as those of plimosynth55.")
string(CONCAT CPACK_COMPONENT_PLIMOSYNTH-RENDER_DESCRIPTION
    "offline renderer for the plimosynth synthesizers\n"
    "plimosynth-render plays a standard MIDI file through the synthesizer of\n"
    "plimosynth55 or plimosynth10 and writes the sound to a WAV file. It also\n"
    "saves, loads and lists the synthesizers' settings.")

include(CPack)
