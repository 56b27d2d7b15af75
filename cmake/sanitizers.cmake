# The sanitizer flags of the sanitizer suite and of the libFuzzer build, in one
# place. Undefined behaviour stops the program at its first report in both:
# the suite fails, and libFuzzer saves the input that caused it.
set(BSV_UB_FLAGS -fsanitize=undefined -fsanitize=float-cast-overflow -fno-sanitize-recover=undefined)
set(BSV_SANITIZE_FLAGS -fsanitize=address ${BSV_UB_FLAGS} -fno-omit-frame-pointer)
set(BSV_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address ${BSV_UB_FLAGS})
set(BSV_SANITIZE_LINK_FLAGS -fsanitize=address,undefined)
