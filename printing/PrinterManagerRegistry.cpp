#include "printing/PrinterManager.h"

#include <algorithm>
#include <optional>
#include <random>

#include <SDL_log.h>

#include "core/futils.h"

PSAPrinter PrinterManager::getEmptyTemplate(const std::string&, const std::string& serial) const
{
    return PSAPrinter("Kovo", serial, "", "", "", 130, 130, 130, 0.4, 0.05, 0, 0, 0,
                      "G92 E0\nG1 E -40.00000 F2000\nG91\nG90\nG92 E0\nG1 E -1.00000 F2400\nM104 S0\nG28\n",
                      1, true, false, true, false, true, 0, -70, 0);
}

std::string PrinterManager::insertPrinter(PSAPrinter record, std::int32_t availability)
{
    std::string key = record.key();
    record.availability = availability;
    // Nothing drives a custom printer: it stands as the store gives it back at the next start,
    // disconnected, never with an empty status that would leave its card offering the agent's
    // controls.
    if (availability == PSAPrinter::kCustomPrinter)
        record.printerstatus = "disconnected";
    std::optional<PSAPrinter> previous;
    {
        std::lock_guard<std::recursive_mutex> lock(m_printerLock);
        auto it = m_printers.find(key);
        if (it != m_printers.end())
            previous = it->second;
        m_printers[key] = record;
    }
    // The text is taken under the lock; the file is written without it, so the status poll
    // does not wait for the disk.
    bool saved = savePrinterStore();
    if (!saved && availability == PSAPrinter::kCustomPrinter) {
        // A custom printer lives only in the store: one the store could not take would be gone
        // at the next start, so it is not added at all and the caller shows the failure.
        std::lock_guard<std::recursive_mutex> lock(m_printerLock);
        if (previous)
            m_printers[key] = *previous;
        else
            m_printers.erase(key);
        SDL_Log("The printer %s is not added: the printer store %s could not be written", key.c_str(),
                m_printerStorePath.c_str());
        return "";
    }
    noteListChange();
    return key;
}

std::string PrinterManager::addCustPrinter(PSAPrinter record)
{
    return insertPrinter(std::move(record), PSAPrinter::kCustomPrinter);
}

std::string PrinterManager::addPrinter(PSAPrinter record)
{
    return insertPrinter(std::move(record), PSAPrinter::kAgentPrinter);
}

bool PrinterManager::removePrinter(const std::string& key)
{
    PSAPrinter removed;
    const std::string selectedBefore = getSelectedPrinterKey();
    {
        std::lock_guard<std::recursive_mutex> lock(m_printerLock);
        // The last printer is never removed: the panels always need one to show.
        auto it = m_printers.find(key);
        if (m_printers.size() < 2 || it == m_printers.end())
            return false;
        removed = it->second;
        m_printers.erase(it);
        if (key == m_selectedPrinterKey) {
            if (m_printers.count(m_newestAgentPrinterKey))
                m_selectedPrinterKey = m_newestAgentPrinterKey;
            else
                m_selectedPrinterKey = m_printers.begin()->first;
        }
    }
    if (!savePrinterStore() && removed.availability == PSAPrinter::kCustomPrinter) {
        // The store still holds the printer: removed only here, it would be back at the next
        // start. It stays, selected as it was, and the caller tells the user.
        std::lock_guard<std::recursive_mutex> lock(m_printerLock);
        m_printers[key] = removed;
        m_selectedPrinterKey = selectedBefore;
        SDL_Log("The printer %s is not removed: the printer store %s could not be written", key.c_str(),
                m_printerStorePath.c_str());
        return false;
    }
    forgetRememberedSelection(key);
    noteListChange();
    return true;
}

void PrinterManager::forgetRememberedSelection(const std::string& key)
{
    std::string selected;
    {
        std::lock_guard<std::recursive_mutex> lock(m_printerLock);
        if (key != m_rememberedSelection)
            return;
        selected = m_selectedPrinterKey;
        // An agent printer of that key reported later is not taken for the user's choice.
        m_rememberedSelection = selected == kPlaceholderKey ? std::string() : selected;
    }
    // The next start opens on the printer now selected, or on none in particular (an empty
    // choice) when that is the placeholder; never on the printer that was removed.
    std::string text = selected == kPlaceholderKey ? std::string() : selected;
    if (!futils::saveFileString(selectedPrinterPath().c_str(), text))
        SDL_Log("The chosen printer could not be written to %s", selectedPrinterPath().c_str());
}

void PrinterManager::noteListChange()
{
    std::time_t last = listChangeStamp.load();
    std::time_t next;
    do
        next = std::max(std::time(nullptr), last + 1);
    while (!listChangeStamp.compare_exchange_weak(last, next));
}

bool PrinterManager::hasPrinter(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    return m_printers.count(key) != 0;
}

PSAPrinter PrinterManager::getPrinter(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    auto it = m_printers.find(key);
    return it == m_printers.end() ? PSAPrinter() : it->second;
}

PSAPrinter PrinterManager::getCurrentSelectedPrinter()
{
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    return getPrinter(m_selectedPrinterKey);
}

std::vector<std::string> PrinterManager::getPrinterList()
{
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    std::vector<std::string> keys;
    for (const auto& entry : m_printers)
        keys.push_back(entry.first);
    return keys;
}

std::uint8_t PrinterManager::random_char()
{
    std::random_device device("/dev/urandom");
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> byte(0, 255);
    return static_cast<std::uint8_t>(byte(generator));
}
