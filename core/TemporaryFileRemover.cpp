#include "core/TemporaryFileRemover.h"

#include "core/futils.h"

#include <algorithm>

std::shared_ptr<TemporaryFileRemover> TemporaryFileRemover::instance;

std::shared_ptr<TemporaryFileRemover> TemporaryFileRemover::getInstance()
{
    if (!instance)
        instance = std::make_shared<TemporaryFileRemover>();
    return instance;
}

void TemporaryFileRemover::addTemporaryFileDirectory(std::string folder)
{
    if (std::find(m_folders.begin(), m_folders.end(), folder) == m_folders.end())
        m_folders.push_back(std::move(folder));
}

void TemporaryFileRemover::removeTemporaryFiles()
{
    for (const std::string& folder : m_folders)
        futils::removeDirectory(folder, true);
}
