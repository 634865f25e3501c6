#include "ui/editor/SpellChecker.h"

#include "core/common/AppIdentity.h"

#include <QFile>

#include <hunspell.hxx>

namespace penlet::ui::editor {

SpellChecker::SpellChecker(const QString& dictionaryBasePath)
{
    const QString aff = dictionaryBasePath + QStringLiteral(".aff");
    const QString dic = dictionaryBasePath + QStringLiteral(".dic");
    if (!QFile::exists(aff) || !QFile::exists(dic))
        return; // no dictionary: spell checking stays off
    m_hunspell =
        std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    // Our own name is no misspelling; inflected like a proper noun ("Penlet's").
    const std::string name = identity::productName().toStdString();
    if (m_hunspell->add_with_affix(name, "Hamlet") != 0)
        m_hunspell->add(name);
}

SpellChecker::~SpellChecker() = default;

std::shared_ptr<SpellChecker> SpellChecker::shared(const QString& dictionaryBasePath)
{
    // Kept for the process: an entry switch drops the old editor before it makes the new one.
    static QHash<QString, std::shared_ptr<SpellChecker>> checkers;
    std::shared_ptr<SpellChecker> checker = checkers.value(dictionaryBasePath);
    if (!checker) {
        checker = std::make_shared<SpellChecker>(dictionaryBasePath);
        checkers.insert(dictionaryBasePath, checker);
    }
    return checker;
}

bool SpellChecker::isCorrect(const QString& word)
{
    if (!m_hunspell)
        return true;
    const auto it = m_cache.constFind(word);
    if (it != m_cache.constEnd())
        return *it;
    const bool ok = m_hunspell->spell(word.toStdString());
    if (m_cache.size() > 50000)
        m_cache.clear();
    m_cache.insert(word, ok);
    return ok;
}

QStringList SpellChecker::suggestions(const QString& word, int max)
{
    QStringList out;
    if (!m_hunspell)
        return out;
    for (const std::string& s : m_hunspell->suggest(word.toStdString())) {
        out << QString::fromStdString(s);
        if (out.size() >= max)
            break;
    }
    return out;
}

} // namespace penlet::ui::editor
