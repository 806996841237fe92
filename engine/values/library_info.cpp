/*
 * Holds the library's descriptive texts as compile-time constants and pairs them with the variable
 * names templates read them by. The version is spliced in from the build, so a release changes no
 * text here.
 */
#include "engine/values/library_info.h"

// The build passes the project's version, so the texts a template reads
// always match the version the library is installed and linked as.
#ifndef DORVIL_VERSION
#error "DORVIL_VERSION must name the library's version"
#endif

namespace KIV {

namespace {

constexpr const char kVersion[] = DORVIL_VERSION;

// Adjacent literals are joined by the compiler, so the macro must expand to a quoted string.
constexpr const char kFullName[] = "LibKIV Template Processor Version " DORVIL_VERSION;

constexpr const char kAuthor[] = "The dorvil developers";

constexpr const char kCopyright[] = "Copyright (c) The dorvil developers";

constexpr const char kLicense[] =
    "LibKIV is free software: permission is granted, free of charge, to anyone\n"
    "obtaining a copy of it to use, copy, modify, merge, publish and distribute\n"
    "it, alone or as part of other software, provided that the copyright notice\n"
    "and this permission notice are kept in every copy or substantial portion.\n"
    "LibKIV is provided as it is, without warranty of any kind, express or\n"
    "implied; in no event shall its authors be liable for any claim, damage or\n"
    "other liability arising from its use.";

}  // namespace

// An entry beyond the declared size fails to compile, but a missing one would leave null pointers,
// so change kLibraryInfoSize together with this list.
const LibraryInfoEntry kLibraryInfo[kLibraryInfoSize] = {
    {"template_version", kVersion},
    {"template_library", "LibKIV"},
    {"template_fullname", kFullName},
    {"template_author", kAuthor},
    {"template_copyright", kCopyright},
    {"template_license", kLicense},
    {"VERSION", kVersion},
    {"HNZ", kFullName},
};

}  // namespace KIV
