// A library's local user files and their uploads.
#include "cloud/CloudLibrary.h"

#include "cloud/CloudTask.h"

void CloudLibrary::onDownloadCompleted(CloudTaskResult*) {}

void CloudLibrary::onUploadCompleted(CloudTaskResult*) {}
