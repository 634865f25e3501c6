/*
 * Maps the first word of a code fence's info string to a display language name from one fixed
 * table. resolveFenceLanguage scans the table twice: first for a case-insensitive exact match of a
 * name or alias, then for the first entry whose name or alias occurs inside the word. The second
 * scan uses occursIn, so very short names need clear boundaries. Table order therefore decides
 * which language a loose word resolves to.
 */
#include "core/markdown/FenceLanguages.h"

#include <QList>

namespace penlet::markdown {

using namespace Qt::StringLiterals;

namespace {

// One table entry: the name returned, and the extra spellings that resolve to it.
struct Language
{
    QString name;
    QList<QString> aliases;
};

const QList<Language>& languages()
{
    // Built once, on the first call, and shared after that. The order of entries is the order of
    // both scans, so earlier entries win a substring match.
    static const QList<Language> list = {
    {u"C"_s, {}},
    {u"C++"_s, {u"cpp"_s}},
    {u"CQL"_s, {u"cassandra"_s}},
    {u"CSS"_s, {}},
    {u"Go"_s, {}},
    {u"HTML"_s, {u"xhtml"_s}},
    {u"Java"_s, {}},
    {u"JavaScript"_s, {u"ecmascript"_s, u"js"_s, u"node"_s}},
    {u"Jinja"_s, {}},
    {u"JSON"_s, {u"json5"_s}},
    {u"JSX"_s, {}},
    {u"LESS"_s, {}},
    {u"Liquid"_s, {}},
    {u"MariaDB SQL"_s, {}},
    {u"Markdown"_s, {}},
    {u"MS SQL"_s, {}},
    {u"MySQL"_s, {}},
    {u"PHP"_s, {}},
    {u"PLSQL"_s, {}},
    {u"PostgreSQL"_s, {}},
    {u"Python"_s, {}},
    {u"Rust"_s, {}},
    {u"Sass"_s, {}},
    {u"SCSS"_s, {}},
    {u"SQL"_s, {}},
    {u"SQLite"_s, {}},
    {u"TSX"_s, {}},
    {u"TypeScript"_s, {u"ts"_s}},
    {u"WebAssembly"_s, {}},
    {u"XML"_s, {u"rss"_s, u"wsdl"_s, u"xsd"_s}},
    {u"YAML"_s, {u"yml"_s}},
    {u"APL"_s, {}},
    {u"PGP"_s, {u"asciiarmor"_s}},
    {u"ASN.1"_s, {}},
    {u"Asterisk"_s, {}},
    {u"Brainfuck"_s, {}},
    {u"Cobol"_s, {}},
    {u"C#"_s, {u"csharp"_s, u"cs"_s}},
    {u"Clojure"_s, {}},
    {u"ClojureScript"_s, {}},
    {u"Closure Stylesheets (GSS)"_s, {}},
    {u"CMake"_s, {}},
    {u"CoffeeScript"_s, {u"coffee"_s, u"coffee-script"_s}},
    {u"Common Lisp"_s, {u"lisp"_s}},
    {u"Cypher"_s, {}},
    {u"Cython"_s, {}},
    {u"Crystal"_s, {}},
    {u"D"_s, {}},
    {u"Dart"_s, {}},
    {u"diff"_s, {}},
    {u"Dockerfile"_s, {}},
    {u"DTD"_s, {}},
    {u"Dylan"_s, {}},
    {u"EBNF"_s, {}},
    {u"ECL"_s, {}},
    {u"edn"_s, {}},
    {u"Eiffel"_s, {}},
    {u"Elm"_s, {}},
    {u"Erlang"_s, {}},
    {u"Esper"_s, {}},
    {u"Factor"_s, {}},
    {u"FCL"_s, {}},
    {u"Forth"_s, {}},
    {u"Fortran"_s, {}},
    {u"F#"_s, {u"fsharp"_s}},
    {u"Gas"_s, {}},
    {u"Gherkin"_s, {}},
    {u"Groovy"_s, {}},
    {u"Haskell"_s, {}},
    {u"Haxe"_s, {}},
    {u"HXML"_s, {}},
    {u"HTTP"_s, {}},
    {u"IDL"_s, {}},
    {u"JSON-LD"_s, {u"jsonld"_s}},
    {u"Julia"_s, {}},
    {u"Kotlin"_s, {}},
    {u"LiveScript"_s, {u"ls"_s}},
    {u"Lua"_s, {}},
    {u"mIRC"_s, {}},
    {u"Mathematica"_s, {}},
    {u"Modelica"_s, {}},
    {u"MUMPS"_s, {}},
    {u"Mbox"_s, {}},
    {u"Nginx"_s, {}},
    {u"NSIS"_s, {}},
    {u"NTriples"_s, {}},
    {u"Objective-C"_s, {u"objective-c"_s, u"objc"_s}},
    {u"Objective-C++"_s, {u"objective-c++"_s, u"objc++"_s}},
    {u"OCaml"_s, {}},
    {u"Octave"_s, {}},
    {u"Oz"_s, {}},
    {u"Pascal"_s, {}},
    {u"Perl"_s, {}},
    {u"Pig"_s, {}},
    {u"PowerShell"_s, {}},
    {u"Properties files"_s, {u"ini"_s, u"properties"_s}},
    {u"ProtoBuf"_s, {}},
    {u"Pug"_s, {u"jade"_s}},
    {u"Puppet"_s, {}},
    {u"Q"_s, {}},
    {u"R"_s, {u"rscript"_s}},
    {u"RPM Changes"_s, {}},
    {u"RPM Spec"_s, {}},
    {u"Ruby"_s, {u"jruby"_s, u"macruby"_s, u"rake"_s, u"rb"_s, u"rbx"_s}},
    {u"SAS"_s, {}},
    {u"Scala"_s, {}},
    {u"Scheme"_s, {}},
    {u"Shell"_s, {u"bash"_s, u"sh"_s, u"zsh"_s}},
    {u"Sieve"_s, {}},
    {u"Smalltalk"_s, {}},
    {u"Solr"_s, {}},
    {u"SML"_s, {}},
    {u"SPARQL"_s, {u"sparul"_s}},
    {u"Spreadsheet"_s, {u"excel"_s, u"formula"_s}},
    {u"Squirrel"_s, {}},
    {u"Stylus"_s, {}},
    {u"Swift"_s, {}},
    {u"sTeX"_s, {}},
    {u"LaTeX"_s, {u"tex"_s}},
    {u"SystemVerilog"_s, {}},
    {u"Tcl"_s, {}},
    {u"Textile"_s, {}},
    {u"TiddlyWiki"_s, {}},
    {u"Tiki wiki"_s, {}},
    {u"TOML"_s, {}},
    {u"Troff"_s, {}},
    {u"TTCN"_s, {}},
    {u"TTCN_CFG"_s, {}},
    {u"Turtle"_s, {}},
    {u"Web IDL"_s, {}},
    {u"VB.NET"_s, {}},
    {u"VBScript"_s, {}},
    {u"Velocity"_s, {}},
    {u"Verilog"_s, {}},
    {u"VHDL"_s, {}},
    {u"XQuery"_s, {}},
    {u"Yacas"_s, {}},
    {u"Z80"_s, {}},
    {u"MscGen"_s, {}},
    {u"Xù"_s, {}},
    {u"MsGenny"_s, {}},
    {u"Vue"_s, {}},
    {u"Angular Template"_s, {}},
    };
    return list;
}

// Letters and digits of any script count, not only ASCII ones.
bool isAlnum(QChar c) { return c.isLetterOrNumber(); }

// Whether `needle` occurs in `word`; names of one or two characters must stand apart from other
// letters and digits, or "c" would match almost everything.
bool occursIn(QStringView word, const QString& needle)
{
    qsizetype from = 0;
    for (;;) {
        // Every occurrence is tried in turn, since a short needle may touch letters at one place
        // and stand apart at a later one.
        const qsizetype at = word.indexOf(needle, from, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        // Needles longer than two characters match anywhere; for example, "python3" contains
        // "Python".
        if (needle.size() > 2)
            return true;
        const bool apartBefore = at == 0 || !isAlnum(word[at - 1]);
        const qsizetype end = at + needle.size();
        const bool apartAfter = end >= word.size() || !isAlnum(word[end]);
        if (apartBefore && apartAfter)
            return true;
        // The search resumes one character on, so overlapping occurrences are tried too.
        from = at + 1;
    }
}

} // namespace

QString resolveFenceLanguage(QStringView word)
{
    // An empty word names no language.
    if (word.isEmpty())
        return {};
    // The exact pass checks every entry before any substring match, so an exact spelling later in
    // the table beats a substring of an earlier entry.
    for (const Language& l : languages()) {
        if (word.compare(l.name, Qt::CaseInsensitive) == 0)
            return l.name;
        for (const QString& a : l.aliases)
            if (word.compare(a, Qt::CaseInsensitive) == 0)
                return l.name;
    }
    // For example, "js-module" has no exact match, and its first substring hit is the alias "js"
    // of JavaScript, which stands apart before "-".
    for (const Language& l : languages()) {
        if (occursIn(word, l.name))
            return l.name;
        for (const QString& a : l.aliases)
            if (occursIn(word, a))
                return l.name;
    }
    // When no entry fits, the answer is the empty string.
    return {};
}

} // namespace penlet::markdown
