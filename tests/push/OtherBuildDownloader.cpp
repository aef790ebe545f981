// A downloader module of another build, as an older package could leave
// beside a newer program: it names its build and nothing else matches.

extern "C" __attribute__((visibility("default"))) const char quendrel_downloader_build[] = "0.0.0 of another build";
