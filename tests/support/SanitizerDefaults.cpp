// Defaults for the sanitizers of the test programs: leaks inside the system's font, graphics and TLS
// libraries are not ours to fix and would hide the ones that are (the TLS library keeps state per thread
// that a web request's worker thread may still hold when a test program ends).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libfreetype.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libcrypto.so\n";
}

// Under a real X server: the X keyboard library copies names with strndup from buffers that have no
// terminator where the strict string checks look for one.
extern "C" const char* __asan_default_suppressions() {
    return "interceptor_via_lib:libxkbcommon-x11.so\n";
}

extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0:strict_string_checks=1";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
