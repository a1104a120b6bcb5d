// Do-nothing bodies of the two upload entry points the library calls, kept until the code of
// local user files and uploads defines them (then this file is deleted).
#include "cloud/CloudLibrary.h"

void CloudLibrary::UploadLocalFiles() {}

void CloudLibrary::UploadLocalFilesInternal() {}
