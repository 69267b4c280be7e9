# Where the editions, the renderer and their desktop integration go on Linux,
# for `cmake --install` and the Debian packages (one component each). The
# plugin bundles go where Linux hosts look under /usr and /usr/local.

include(GNUInstallDirs)

find_program(PLIMOSYNTH_GZIP gzip REQUIRED)

set(plimosynth_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(plimosynth_install_files ${CMAKE_BINARY_DIR}/install-files)
add_custom_target(plimosynth_install_files ALL)

# A gzip file that is the same from build to build: no name or time inside.
function(plimosynth_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "${PLIMOSYNTH_GZIP} -9nc \"$1\" > \"$2\"" gzip ${source} ${output}
        DEPENDS ${source}
        VERBATIM)
    file(RELATIVE_PATH name ${plimosynth_install_files} ${output})
    string(MAKE_C_IDENTIFIER "plimosynth_gzip_${name}" target)
    add_custom_target(${target} DEPENDS ${output})
    add_dependencies(plimosynth_install_files ${target})
endfunction()

# The Debian copyright file and a changelog for the package of one component.
function(plimosynth_install_package_docs package version)
    set(PACKAGE ${package})
    set(VERSION ${version})
    configure_file(${plimosynth_packaging}/debian/changelog.in ${plimosynth_install_files}/${package}/changelog @ONLY)
    plimosynth_gzip(${plimosynth_install_files}/${package}/changelog ${plimosynth_install_files}/${package}/changelog.gz)
    install(FILES ${plimosynth_packaging}/debian/copyright ${plimosynth_install_files}/${package}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
endfunction()

function(plimosynth_install_edition name version)
    set(EDITION ${name})
    string(TOUPPER ${name} EDITION_UPPER)
    set(VERSION ${version})
    set(APP_ID org.plimosynth.${name})
    if(name STREQUAL "plimosynth10")
        set(EDITION_NOTE "This is the plimosynth10 edition, whose tone filters sit 0.05 times as high as plimosynth55's; each edition keeps its own saved states.")
    else()
        set(EDITION_NOTE "This is the plimosynth55 edition; plimosynth10 is the same synthesizer with its tone filters 0.05 times as high, and each edition keeps its own saved states.")
    endif()

    set(out ${plimosynth_install_files}/${name})
    configure_file(${plimosynth_packaging}/linux/edition.desktop.in ${out}/${APP_ID}.desktop @ONLY)
    configure_file(${plimosynth_packaging}/linux/edition.metainfo.xml.in ${out}/${APP_ID}.metainfo.xml @ONLY)
    configure_file(${plimosynth_packaging}/linux/edition.1.in ${out}/${name}.1 @ONLY)
    plimosynth_gzip(${out}/${name}.1 ${out}/${name}.1.gz)

    install(TARGETS ${name}_Standalone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${name})

    install(TARGETS ${name}_LV2 LIBRARY DESTINATION lib/lv2/${name}.lv2 COMPONENT ${name})
    install(FILES $<TARGET_FILE_DIR:${name}_LV2>/manifest.ttl
                  $<TARGET_FILE_DIR:${name}_LV2>/dsp.ttl
                  $<TARGET_FILE_DIR:${name}_LV2>/ui.ttl
                  $<TARGET_FILE_DIR:${name}_LV2>/presets.ttl
            DESTINATION lib/lv2/${name}.lv2 COMPONENT ${name})

    install(TARGETS ${name}_VST3 LIBRARY DESTINATION lib/vst3/${name}.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux
            COMPONENT ${name})
    install(DIRECTORY ${CMAKE_BINARY_DIR}/vst3-presets/${name}/
            DESTINATION ${CMAKE_INSTALL_DATADIR}/vst3/presets/${PLIMOSYNTH_COMPANY}/${name} COMPONENT ${name})

    install(FILES ${out}/${APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${name})
    install(FILES ${out}/${APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ${name})
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${name}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${APP_ID}.svg COMPONENT ${name})
    install(FILES ${out}/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${name})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/presets/${name}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${name}/presets
            COMPONENT ${name} FILES_MATCHING PATTERN "*.state")
    install(FILES ${PLIMOSYNTH_MANUAL_HTML}/manual.html DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${name})
    install(DIRECTORY ${PLIMOSYNTH_MANUAL_HTML}/manual DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${name})
    plimosynth_install_package_docs(${name} ${version})
endfunction()

function(plimosynth_install_renderer)
    set(out ${plimosynth_install_files}/plimosynth-render)
    plimosynth_gzip(${plimosynth_packaging}/linux/plimosynth-render.1 ${out}/plimosynth-render.1.gz)

    install(TARGETS plimosynth-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT plimosynth-render)
    install(FILES ${out}/plimosynth-render.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT plimosynth-render)
    plimosynth_install_package_docs(plimosynth-render ${PROJECT_VERSION})
endfunction()
