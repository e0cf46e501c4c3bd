# Live capture: voice processing for the microphone and the session bus for the
# sleep inhibitor.
pkg_check_modules(KRAUDIO_WEBRTC REQUIRED IMPORTED_TARGET webrtc-audio-processing)
target_link_libraries(KRAudioCapture
    PRIVATE PkgConfig::KRAUDIO_WEBRTC
    PUBLIC Qt6::DBus Qt6::Concurrent)

# The live tests drive the sound server themselves (tone sources, sinks that
# vanish), so they talk to it through the same client library.
cmake_language(DEFER CALL kr_link_pulse_tests)
function(kr_link_pulse_tests)
    if(TARGET KRAudioCapture_tests)
        target_link_libraries(KRAudioCapture_tests PRIVATE PkgConfig::KRAUDIO_PULSE)
    endif()
endfunction()

# The level meter is an observable QObject; the project runs moc by hand.
qt6_wrap_cpp(KRAUDIO_LIVE_MOC ${CMAKE_CURRENT_SOURCE_DIR}/include/KRAudioCapture/InputLevelMeter.h)
target_sources(KRAudioCapture PRIVATE ${KRAUDIO_LIVE_MOC})
