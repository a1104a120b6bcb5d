/*
 * Keeps scratch folders and single files in two lists without duplicates, held by one shared
 * instance made on first use, and deletes them on request.
 */
#include "core/TemporaryFileRemover.h"

#include "core/futils.h"

#include <algorithm>
#include <cstdio>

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

void TemporaryFileRemover::addTemporaryFile(std::string path)
{
    if (std::find(m_files.begin(), m_files.end(), path) == m_files.end())
        m_files.push_back(std::move(path));
}

void TemporaryFileRemover::forgetTemporaryFile(const std::string& path)
{
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
}

void TemporaryFileRemover::removeTemporaryFiles()
{
    // The lists are not cleared, so a second call goes through the same entries again. A file that
    // is already gone only makes std::remove fail, and that result is ignored.
    for (const std::string& folder : m_folders)
        futils::removeDirectory(folder, true);
    for (const std::string& file : m_files)
        std::remove(file.c_str());
}
