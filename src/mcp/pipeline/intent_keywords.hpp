#pragma once
// The words that classify a task and the words that mark a query as asking about tests. Kept exactly as
// written, each list in its own order (some words appear twice); the Devanagari words keep their vowel
// signs. Read-only tables; any thread.
// clang-format off

#include <array>
#include <string_view>

namespace zarn::mcp::pipeline {

// A task with one of these is debugging.
inline constexpr std::array<std::string_view, 178> kDebugKeywords = {
    "fix", "bug", "error", "crash", "fail", "failure", "broken", "issue", "debug", "wrong", "traceback",
    "exception", "panic", "segfault", "undefined", "null pointer", "hangs", "stuck", "flaky", "regression",
    "correggi", "correggere", "risolvi", "risolvere", "errore", "errori", "rotto", "rotta", "guasto",
    "eccezione", "panico", "problema", "problemi", "sbagliato", "regressione", "corrige", "corriger",
    "répare", "réparer", "repare", "reparer", "erreur", "erreurs", "bogue", "panne", "cassé", "cassee",
    "cassée", "problème", "probleme", "plantage", "behebe", "beheben", "korrigiere", "korrigieren", "fehler",
    "absturz", "kaputt", "ausnahme", "problem", "defekt", "regression", "arregla", "arreglar", "corrige",
    "corregir", "fallo", "falla", "roto", "rota", "excepción", "excepcion", "pánico", "panico", "problema",
    "corrigir", "arrumar", "consertar", "erro", "quebrado", "quebrada", "exceção", "excecao", "falha",
    "pânico", "panico", "problema", "исправь", "исправить", "исправление", "ошибка", "ошибку", "ошибки",
    "баг", "сбой", "проблема", "исключение", "паника", "сломан", "сломано", "修复", "修正", "错误", "问题", "崩溃",
    "异常", "故障", "失败", "坏了", "缺陷", "修正", "修復", "エラー", "バグ", "クラッシュ", "例外", "不具合", "故障", "壊れ", "수정", "고치", "오류",
    "버그", "문제", "예외", "고장", "충돌", "망가", "أصلح", "إصلاح", "خطأ", "أخطاء", "مشكلة", "عطل", "استثناء", "تعطل",
    "ठीक", "सुधार", "त्रुटि", "बग", "समस्या", "खराब", "अपवाद", "विफल", "düzelt", "düzeltme", "hata",
    "hatalar", "çökme", "sorun", "istisna", "bozuk", "arıza", "başarısız", "herstel", "herstellen",
    "repareer", "repareren", "fout", "fouten", "gebroken", "kapot", "uitzondering", "probleem", "crash",
    "storing", "napraw", "naprawiać", "błąd", "błędy", "blad", "blady", "awaria", "wyjątek", "wyjatek",
    "zepsuty", "zepsuta", "problem",
};

// Restructuring without a change of behaviour.
inline constexpr std::array<std::string_view, 160> kRefactorKeywords = {
    "refactor", "rename", "move", "extract", "reorganize", "reorganise", "restructure", "split", "merge",
    "consolidate", "decouple", "simplify", "clean up", "cleanup", "rinomina", "rinominare", "ristruttura",
    "ristrutturare", "sposta", "spostare", "estrai", "estrarre", "semplifica", "semplificare", "riorganizza",
    "riorganizzare", "scomponi", "unisci", "renomme", "renommer", "refactorise", "refactoriser", "déplace",
    "déplacer", "deplace", "deplacer", "extrais", "extraire", "simplifie", "simplifier", "restructure",
    "restructurer", "réorganise", "reorganise", "umbenennen", "refaktoriere", "refaktorieren", "verschiebe",
    "verschieben", "extrahiere", "extrahieren", "vereinfachen", "vereinfache", "umstrukturieren",
    "umstrukturiere", "aufräumen", "aufraumen", "renombra", "renombrar", "refactoriza", "refactorizar",
    "mueve", "mover", "extrae", "extraer", "simplifica", "simplificar", "reestructura", "reestructurar",
    "reorganiza", "reorganizar", "renomear", "refatorar", "mover", "extrair", "simplificar", "reestruturar",
    "reorganizar", "consolidar", "separar", "переименуй", "переименовать", "рефакторинг", "рефактор",
    "перемести", "переместить", "упрости", "упростить", "реструктурируй", "реорганизуй", "извлеки", "извлечь",
    "重构", "重命名", "简化", "重组", "提取", "拆分", "合并", "整理", "リファクタリング", "リネーム", "簡素化", "再構築", "抽出", "分割", "統合", "整理",
    "리팩토링", "리팩터링", "이름변경", "이름 변경", "단순화", "재구성", "추출", "분할", "병합", "إعادة هيكلة", "إعادة تسمية", "تبسيط",
    "استخراج", "إعادة تنظيم", "تقسيم", "دمج", "रिफैक्टर", "पुनर्नामकरण", "सरलीकरण", "पुनर्गठन", "विभाजित",
    "संयोजित", "yeniden düzenle", "yeniden adlandır", "sadeleştir", "yeniden yapılandır", "çıkart", "ayır",
    "birleştir", "temizle", "refactor", "hernoem", "hernoemen", "vereenvoudig", "vereenvoudigen",
    "herstructureer", "herstructureren", "verplaats", "verplaatsen", "extraheer", "extraheren", "opschonen",
    "refaktoryzuj", "refaktoryzowac", "zmień nazwę", "zmien nazwe", "uprość", "uprosc", "przestruktury",
    "przeorganizuj", "wyodrębnij", "wyodrebnij",
};

// Adding, changing or removing behaviour.
inline constexpr std::array<std::string_view, 307> kModifyKeywords = {
    "add", "implement", "create", "build", "write", "make", "update", "change", "modify", "remove", "delete",
    "replace", "insert", "extend", "integrate", "migrate", "aggiungi", "aggiungere", "implementa",
    "implementare", "crea", "creare", "costruisci", "costruire", "scrivi", "scrivere", "aggiorna",
    "aggiornare", "cambia", "cambiare", "modifica", "modificare", "rimuovi", "rimuovere", "cancella",
    "cancellare", "sostituisci", "sostituire", "estendi", "estendere", "integra", "integrare", "ajoute",
    "ajouter", "implémente", "implemente", "implémenter", "implementer", "crée", "cree", "créer", "creer",
    "construis", "construire", "écris", "ecris", "écrire", "ecrire", "modifie", "modifier", "supprime",
    "supprimer", "remplace", "remplacer", "étends", "etends", "intègre", "integre", "intégrer", "integrer",
    "hinzufügen", "hinzufugen", "implementiere", "implementieren", "erstelle", "erstellen", "schreibe",
    "schreiben", "aktualisiere", "aktualisieren", "ändere", "andere", "ändern", "andern", "entferne",
    "entfernen", "lösche", "losche", "löschen", "loschen", "ersetze", "ersetzen", "erweitere", "erweitern",
    "integriere", "integrieren", "añade", "anade", "añadir", "anadir", "agrega", "agregar", "implementa",
    "implementar", "crea", "crear", "construye", "construir", "escribe", "escribir", "actualiza",
    "actualizar", "modifica", "modificar", "elimina", "eliminar", "reemplaza", "reemplazar", "extiende",
    "extender", "integra", "integrar", "adicionar", "adiciona", "implementar", "implementa", "criar", "cria",
    "construir", "escrever", "escreve", "atualizar", "atualiza", "modificar", "modifica", "remover", "remove",
    "substituir", "substitui", "estender", "estende", "integrar", "integra", "добавь", "добавить", "реализуй",
    "реализовать", "создай", "создать", "напиши", "написать", "обнови", "обновить", "измени", "изменить",
    "удали", "удалить", "замени", "заменить", "расширь", "расширить", "интегрируй", "添加", "实现", "创建", "构建",
    "编写", "更新", "修改", "更改", "删除", "替换", "扩展", "集成", "追加", "実装", "作成", "構築", "書く", "書い", "更新", "変更", "修整",
    "削除", "置換", "拡張", "統合", "추가", "구현", "생성", "작성", "업데이트", "변경", "수정하", "제거", "삭제", "교체", "확장", "통합", "أضف",
    "إضافة", "نفذ", "تنفيذ", "أنشئ", "إنشاء", "حدث", "تحديث", "غير", "تغيير", "احذف", "حذف", "استبدل",
    "استبدال", "وسع", "توسيع", "जोड़ें", "जोड़", "लागू करें", "लागू", "बनाएं", "बनाना", "अपडेट करें", "अपडेट",
    "बदलें", "बदल", "हटाएं", "हटा", "बदलना", "विस्तार", "एकीकृत", "ekle", "eklemek", "uygula", "uygulamak",
    "oluştur", "olustur", "oluşturmak", "olusturmak", "yaz", "yazmak", "güncelle", "guncelle", "güncellemek",
    "değiştir", "degistir", "değiştirmek", "kaldır", "kaldir", "kaldırmak", "sil", "silmek", "genişlet",
    "genislet", "entegre", "voeg toe", "toevoegen", "implementeer", "implementeren", "creëer", "creeer",
    "creëren", "creeren", "bouw", "bouwen", "schrijf", "schrijven", "update", "updaten", "verander",
    "veranderen", "wijzig", "wijzigen", "verwijder", "verwijderen", "vervang", "vervangen", "breid uit",
    "uitbreiden", "integreer", "integreren", "dodaj", "dodawać", "zaimplementuj", "implementuj", "utwórz",
    "utworz", "stwórz", "stworz", "napisz", "pisać", "zaktualizuj", "aktualizuj", "zmień", "zmien",
    "zmieniać", "usuń", "usun", "usunąć", "usunac", "zastąp", "zastap", "zastępować", "zastepowac",
    "rozszerz", "rozszerzać", "zintegruj", "integruj",
};

// A short query with one of these tokens wants test code too.
inline constexpr std::array<std::string_view, 14> kTestWords = {
    "e2e", "test", "spec", "tests", "specs", "tested", "golden", "testing", "fixture", "fixtures", "snapshot",
    "testcase", "snapshots", "testcases",
};

}  // namespace zarn::mcp::pipeline
// clang-format on
