# Sourced by the scripts that run the sanitized build (build-asan/).
_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# handle_segv=0: the analysis child's crash tests need a real SIGSEGV (exit by signal), not
# ASan's report and exit code; memory errors are still caught by ASan's own checks first.
export ASAN_OPTIONS="detect_leaks=1:handle_segv=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=${_here}/lsan.supp:print_suppressions=0"
unset _here
