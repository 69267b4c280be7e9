# One edition of the synth: its Standalone, VST3 and LV2 from the shared core.
# Everything that differs between editions lives in processor/Edition.cpp;
# the plugin target only says which edition its entry point
# (editor/PluginFactory.cpp) builds.

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(default_formats Standalone VST3 LV2)
else()
    set(default_formats Standalone VST3)
endif()
set(PLIMOSYNTH_FORMATS ${default_formats} CACHE STRING "Plugin formats to build for each edition")

set(PLIMOSYNTH_COMPANY "plimosynth")
set(PLIMOSYNTH_WEBSITE "https://plimosynth.org")
# As a URI: LV2 hosts read the maker's foaf:mbox as one, and VST3 factories
# conventionally give a mailto: address too.
set(PLIMOSYNTH_EMAIL "mailto:plimosynth@plimosynth.org")

function(plimosynth_add_edition name)
    cmake_parse_arguments(ARG "" "VERSION;PLUGIN_CODE" "" ${ARGN})

    set(formats ${PLIMOSYNTH_FORMATS})

    juce_add_plugin(${name}
        PRODUCT_NAME "${name}"
        PLUGIN_NAME "${name}"
        DESCRIPTION "${name}"
        VERSION "${ARG_VERSION}"
        COMPANY_NAME "${PLIMOSYNTH_COMPANY}"
        COMPANY_WEBSITE "${PLIMOSYNTH_WEBSITE}"
        COMPANY_EMAIL "${PLIMOSYNTH_EMAIL}"
        BUNDLE_ID "org.plimosynth.${name}"
        PLUGIN_MANUFACTURER_CODE Plmo
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        IS_SYNTH TRUE
        NEEDS_MIDI_INPUT TRUE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE
        FORMATS ${formats}
        VST3_CATEGORIES Instrument Synth
        LV2URI "${PLIMOSYNTH_WEBSITE}/plugins/${name}")

    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/editor/PluginFactory.cpp)

    # Debian's JUCE ignores LV2URI, so the URI is given to the LV2 wrapper here.
    target_compile_definitions(${name} PUBLIC
        PLIMOSYNTH_EDITION=${name}
        JucePlugin_LV2URI="${PLIMOSYNTH_WEBSITE}/plugins/${name}")

    target_link_libraries(${name} PRIVATE plimosynth_editor)

    if(WIN32 AND TARGET ${name}_Standalone)
        plimosynth_add_windows_icon(${name})
    endif()

    if(NOT CMAKE_CROSSCOMPILING)
        plimosynth_add_presets(${name} ${ARG_PLUGIN_CODE})
    endif()
endfunction()

# The edition's sounds as presets that hosts list: in the LV2 bundle, and as
# .vstpreset files (in build/vst3-presets/<edition>, installed where VST3
# hosts look; the Windows installer takes the same files).
function(plimosynth_add_presets name plugin_code)
    set(table ${PROJECT_SOURCE_DIR}/presets/presets.txt)
    file(GLOB states CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/presets/${name}/*.state)
    set(stamps)

    if(TARGET ${name}_LV2)
        set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_lv2_presets.stamp)
        add_custom_command(OUTPUT ${stamp}
            COMMAND plimosynth-preset-files lv2 ${table} ${PROJECT_SOURCE_DIR}/presets ${name}
                    ${PLIMOSYNTH_WEBSITE}/plugins/${name} $<TARGET_FILE_DIR:${name}_LV2>
            COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
            DEPENDS ${table} ${states} ${name}_LV2 plimosynth-preset-files
            COMMENT "Writing the LV2 presets of ${name}"
            VERBATIM)
        list(APPEND stamps ${stamp})
    endif()

    if(TARGET ${name}_VST3)
        # JUCE's VST3 processor class ID, from the manufacturer and plugin codes.
        string(HEX "Plmo${plugin_code}" codes)
        string(TOUPPER "ABCDEF019182FAEB${codes}" class_id)
        set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_vst3_presets.stamp)
        add_custom_command(OUTPUT ${stamp}
            COMMAND plimosynth-preset-files vst3 ${table} ${PROJECT_SOURCE_DIR}/presets ${name}
                    ${class_id} ${CMAKE_BINARY_DIR}/vst3-presets/${name}
            COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
            DEPENDS ${table} ${states} plimosynth-preset-files
            COMMENT "Writing the VST3 presets of ${name}"
            VERBATIM)
        list(APPEND stamps ${stamp})
    endif()

    add_custom_target(${name}_presets ALL DEPENDS ${stamps})
endfunction()

# The standalone program's icon on Windows, from the edition's artwork; the
# installer uses the same file. (JUCE's own icon option would also dress the
# VST3 bundle, with a command that exists on Windows alone.)
function(plimosynth_add_windows_icon name)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name}_icon)
    set(artwork ${PROJECT_SOURCE_DIR}/resources/icons/${name}.png)
    add_custom_command(OUTPUT ${folder}/${name}.ico
        COMMAND juce::juceaide winicon ${folder}/${name}.ico ${artwork}
        DEPENDS ${artwork}
        VERBATIM)
    file(CONFIGURE OUTPUT ${folder}/icon.rc CONTENT "1 ICON \"${name}.ico\"\n")
    set_source_files_properties(${folder}/icon.rc PROPERTIES OBJECT_DEPENDS ${folder}/${name}.ico)
    target_sources(${name}_Standalone PRIVATE ${folder}/icon.rc ${folder}/${name}.ico)
endfunction()
