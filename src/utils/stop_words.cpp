#include "utils/stop_words.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>

namespace zarn::utils {
namespace {

// By language, in a fixed order; a word of several languages appears in each of them.
constexpr std::string_view kStopWords[] = {
    // English
    "what", "does", "how", "who", "where", "when", "why", "which", "the", "a", "an", "is", "are", "was",
    "were", "do", "did", "can", "could", "should", "would", "this", "that", "it", "in", "on", "at", "to",
    "for", "of", "with", "by", "from", "about", "into", "show", "find", "explain", "describe", "list", "get",
    "me", "my", "all", "and", "or", "not", "but", "have", "has", "been", "being", "will", "just", "some",
    "any", "each", "very", "so", "if", "then", "also", "only", "its", "our", "your", "their", "them", "they",
    "we", "he", "she", "you", "i",
    // Italian
    "come", "cosa", "dove", "quando", "quale", "quali", "che", "chi", "il", "lo", "la", "le", "gli", "un",
    "una", "dei", "del", "della", "delle", "di", "da", "con", "su", "per", "tra", "fra", "sono", "ha",
    "hanno", "questo", "quello", "alla", "alle", "nel", "nella", "anche", "non", "molto", "tutti", "ogni",
    "suo", "sua", "suoi", "mio", "mia", "ci", "si", "mi", "ti", "vi", "ne", "ora", "poi", "ancora", "sempre",
    "mai", "tutto", "noi", "voi", "loro", "essere", "avere", "fare", "dire", "vedere", "potere", "dovere",
    "volere", "andare", "stare", "sapere", "dare",
    // French
    "que", "qui", "quoi", "comment", "quand", "pourquoi", "quel", "quelle", "les", "une", "des", "du", "de",
    "dans", "sur", "pour", "par", "avec", "est", "sont", "fait", "ce", "cette", "ces", "pas", "plus", "tout",
    "tous", "mon", "ma", "mes", "son", "sa", "ses", "je", "tu", "il", "elle", "nous", "vous", "ils", "elles",
    "on", "au", "aux", "avoir", "faire", "dire", "voir", "aussi", "bien", "encore", "toujours", "jamais",
    "ici",
    // German
    "was", "wie", "wo", "wann", "warum", "wer", "welche", "welcher", "der", "die", "das", "ein", "eine",
    "den", "dem", "des", "ist", "sind", "hat", "haben", "nicht", "auch", "mit", "auf", "und", "oder", "aber",
    "nach", "aus", "bei", "durch", "mein", "dein", "sein", "ihr", "wir", "sie", "es", "er", "ich", "du",
    "man", "noch", "schon", "wenn", "dann", "nur", "sehr", "hier", "dort", "werden", "alle", "jeder", "diese",
    "jene", "kein", "mehr", "viel",
    // Spanish
    "como", "el", "los", "las", "del", "en", "es", "son", "tiene", "este", "esta", "ese", "esa", "no", "ya",
    "muy", "ser", "estar", "haber", "hacer", "decir", "ir", "ver", "poder", "saber", "querer", "deber",
    "todo", "otro", "mismo", "mucho", "poco", "tanto", "yo", "nosotros", "ellos", "se", "te", "le", "nos",
    "al", "pero",
    // Portuguese
    "os", "as", "um", "uma", "do", "da", "em", "com", "tem", "esse", "essa", "ao", "mas", "ainda", "muito",
    "aqui", "ali", "ter", "fazer", "dizer", "mesmo", "pouco", "eu", "ele", "ela", "eles",
    // Russian
    "что", "как", "где", "когда", "почему", "кто", "какой", "какая", "какие", "и", "в", "на", "с", "по", "за",
    "от", "до", "из", "к", "у", "о", "не", "но", "а", "да", "же", "бы", "ли", "вот", "вы", "мы", "он", "она",
    "они", "я", "ты", "это", "тот", "эта", "эти", "все", "весь", "мой", "ваш", "его", "её", "их", "свой",
    "быть", "есть", "был", "была", "были", "будет", "очень", "уже", "тоже", "также", "только", "можно",
    "нужно", "надо", "здесь", "там", "тут", "сейчас", "потом", "всегда", "никогда",
    // Chinese
    "的", "了", "在", "是", "我", "你", "他", "她", "们", "这", "那", "和", "与", "或", "不", "也", "都",
    "就", "还", "又", "很", "太", "吗", "呢", "吧", "啊", "会", "能", "可以", "应该", "什么", "怎么", "哪",
    "为什么", "哪里", "谁", "多少", "怎样", "如何", "请", "把", "被", "给", "让", "从", "到", "对", "向",
    "里", "上", "下",
    // Japanese
    "の", "は", "が", "を", "に", "で", "と", "も", "から", "まで", "より", "へ", "か", "ね", "よ", "わ",
    "な", "さ", "だ", "です", "ます", "した", "して", "する", "される", "できる", "ある", "いる", "なる",
    "この", "その", "あの", "どの", "何", "どう", "どこ", "いつ", "誰", "なぜ", "どれ",
    // Korean
    "이", "가", "은", "는", "을", "를", "에", "에서", "으로", "와", "과", "의", "도", "만", "까지", "부터",
    "고", "지만", "면", "서", "는데", "것", "수", "때", "중", "뭐", "어떻게", "왜", "어디", "언제", "누가",
    "무엇",
    // Arabic
    "ما", "كيف", "أين", "متى", "لماذا", "من", "الذي", "التي", "هو", "هي", "هم", "نحن", "أنت", "أنا", "في",
    "على", "إلى", "عن", "مع", "هذا", "هذه", "ذلك", "تلك", "و", "أو", "لا", "لم", "لن", "قد", "كان", "يكون",
    "هل", "ال", "بين", "عند", "فوق", "تحت", "كل", "بعض", "أي", "جدا", "أيضا", "هنا", "هناك",
    // Hindi
    "क्या", "कैसे", "कहाँ", "कब", "क्यों", "कौन", "यह", "वह", "और", "या", "में", "पर", "से", "को", "के", "का", "की",
    "है", "हैं", "था", "थी", "थे", "होना", "करना", "नहीं", "भी", "सब", "हर", "कोई", "यहाँ", "वहाँ", "अभी", "बहुत",
    "बस", "सिर्फ", "मैं", "तुम", "हम", "वे", "उन", "इस", "उस", "जो", "जब", "अगर", "तो", "लेकिन", "फिर", "हमेशा",
    "कभी",
    // Turkish
    "ne", "nerede", "neden", "kim", "hangi", "bir", "bu", "ve", "veya", "ama", "ile", "ben", "sen", "biz",
    "siz", "onlar", "var", "yok", "olan", "az", "gibi", "kadar", "her", "bazı", "burada", "orada", "sonra",
    "zaten", "sadece", "bile",
    // Dutch
    "wat", "hoe", "waar", "wanneer", "waarom", "wie", "welke", "het", "een", "van", "op", "met", "voor",
    "door", "aan", "bij", "naar", "over", "uit", "om", "als", "maar", "en", "of", "niet", "ook", "nog", "al",
    "wel", "dan", "dus", "zo", "hier", "daar", "nu", "meer", "veel", "alle", "elk", "mijn", "jouw", "zijn",
    "haar", "ons", "hun", "die", "dat", "deze", "dit",
    // Polish
    "co", "jak", "gdzie", "kiedy", "dlaczego", "kto", "który", "która", "które", "w", "na", "z", "od", "po",
    "przy", "przez", "nie", "ale", "czy", "to", "ten", "ta", "te", "jest", "był", "była", "ja", "ty", "ona",
    "wy", "oni", "tu", "tam", "teraz", "potem", "bardzo", "tylko", "jeszcze", "zawsze", "nigdy",
    // Task words
    "ok", "yes", "no", "please", "thanks", "help", "todo", "fixme", "hack", "note", "bug"};

static_assert(std::ranges::all_of(kStopWords,
                                  [](std::string_view w) { return w.size() <= kLongestStopWordBytes; }));

}  // namespace

bool is_stop_word(std::string_view word) {
  static const std::unordered_set<std::string_view> set = [] {
    std::unordered_set<std::string_view> words(std::size(kStopWords));
    words.insert(std::begin(kStopWords), std::end(kStopWords));
    return words;
  }();
  return set.contains(word);
}

}  // namespace zarn::utils
