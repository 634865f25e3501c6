#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

namespace penlet::ui::editor {

// Hunspell behind a small cache. Unavailable (everything counts as correct) when the
// dictionary files are missing.
class SpellChecker
{
public:
    explicit SpellChecker(const QString& dictionaryBasePath);
    ~SpellChecker();

    // One checker per dictionary for the interface thread: loading a dictionary takes longer than
    // opening an entry should, and editors are created afresh for every entry.
    static std::shared_ptr<SpellChecker> shared(const QString& dictionaryBasePath);

    bool isAvailable() const { return m_hunspell != nullptr; }
    bool isCorrect(const QString& word);
    QStringList suggestions(const QString& word, int max = 5);

private:
    std::unique_ptr<Hunspell> m_hunspell;
    QHash<QString, bool> m_cache;
};

} // namespace penlet::ui::editor
