// 300 Hungarian words for the pick list and the browse screen.
#include <algorithm>

#include "demo.h"
#include "text/literal.h"
#include "text/strings.h"

using namespace text::literals;

namespace demo {

namespace {

// The words stay in the order written here, and Words() hands out a separately sorted copy, so a
// new entry may go anywhere in the list. Each entry passes through the _cpv literal of
// text/literal.h, and Words() copies those views into strings byte for byte. Nothing removes
// duplicates, so a word listed twice appears twice.
constexpr std::string_view kWords[] = {
    "ablak"_cpv, "ajtó"_cpv, "alma"_cpv, "almafa"_cpv, "alvás"_cpv, "anya"_cpv, "apa"_cpv,
    "arany"_cpv, "asztal"_cpv, "autó"_cpv, "bab"_cpv, "bagoly"_cpv, "bajusz"_cpv, "bakancs"_cpv,
    "bálna"_cpv, "banán"_cpv, "barack"_cpv, "barát"_cpv, "bárány"_cpv, "beszéd"_cpv, "betű"_cpv,
    "bicikli"_cpv, "birka"_cpv, "bocsánat"_cpv, "bolt"_cpv, "bor"_cpv, "borsó"_cpv, "bögre"_cpv,
    "bőrönd"_cpv, "bunda"_cpv, "búza"_cpv, "cékla"_cpv, "cica"_cpv, "cipő"_cpv, "citrom"_cpv,
    "csésze"_cpv, "csiga"_cpv, "csillag"_cpv, "csirke"_cpv, "csokoládé"_cpv, "csónak"_cpv,
    "család"_cpv, "csatorna"_cpv, "cseresznye"_cpv, "csend"_cpv, "dal"_cpv, "dél"_cpv,
    "derék"_cpv, "dinnye"_cpv, "dió"_cpv, "diák"_cpv, "doboz"_cpv, "domb"_cpv, "dráma"_cpv,
    "egér"_cpv, "egészség"_cpv, "ékszer"_cpv, "elefánt"_cpv, "emlék"_cpv, "ének"_cpv,
    "erdő"_cpv, "eper"_cpv, "ernyő"_cpv, "érme"_cpv, "ész"_cpv, "este"_cpv, "étel"_cpv,
    "év"_cpv, "fa"_cpv, "fal"_cpv, "falu"_cpv, "fazék"_cpv, "fecske"_cpv, "fej"_cpv,
    "fejsze"_cpv, "felhő"_cpv, "fenyő"_cpv, "fésű"_cpv, "fiú"_cpv, "fogas"_cpv, "fok"_cpv,
    "folyó"_cpv, "forrás"_cpv, "fotel"_cpv, "fű"_cpv, "fürdő"_cpv, "füst"_cpv, "gally"_cpv,
    "galamb"_cpv, "gereblye"_cpv, "gesztenye"_cpv, "gomb"_cpv, "gomba"_cpv, "gondolat"_cpv,
    "gyertya"_cpv, "gyerek"_cpv, "gyöngy"_cpv, "gyümölcs"_cpv, "gyár"_cpv, "gyufa"_cpv,
    "hab"_cpv, "hajó"_cpv, "hal"_cpv, "halom"_cpv, "hang"_cpv, "harang"_cpv, "hattyú"_cpv,
    "ház"_cpv, "hegy"_cpv, "hernyó"_cpv, "hét"_cpv, "híd"_cpv, "hold"_cpv, "homok"_cpv,
    "hordó"_cpv, "hús"_cpv, "hűség"_cpv, "idő"_cpv, "ibolya"_cpv, "iker"_cpv, "ing"_cpv,
    "irka"_cpv, "iroda"_cpv, "iskola"_cpv, "isten"_cpv, "íj"_cpv, "írás"_cpv, "íz"_cpv,
    "jég"_cpv, "jegy"_cpv, "juh"_cpv, "kabát"_cpv, "kakas"_cpv, "kalap"_cpv, "kályha"_cpv,
    "kanál"_cpv, "kapu"_cpv, "kard"_cpv, "kert"_cpv, "kés"_cpv, "kéz"_cpv, "kifli"_cpv,
    "kígyó"_cpv, "király"_cpv, "kocsi"_cpv, "kolbász"_cpv, "kosár"_cpv, "kő"_cpv, "kör"_cpv,
    "körte"_cpv, "kulcs"_cpv, "kút"_cpv, "láb"_cpv, "lámpa"_cpv, "lány"_cpv, "lap"_cpv,
    "lapát"_cpv, "lecke"_cpv, "levél"_cpv, "liba"_cpv, "liszt"_cpv, "ló"_cpv, "lomb"_cpv,
    "macska"_cpv, "madár"_cpv, "máj"_cpv, "malom"_cpv, "mák"_cpv, "méh"_cpv, "mező"_cpv,
    "mókus"_cpv, "nap"_cpv, "nád"_cpv, "nagyi"_cpv, "narancs"_cpv, "név"_cpv, "nyak"_cpv,
    "nyár"_cpv, "nyelv"_cpv, "nyereg"_cpv, "nyíl"_cpv, "nyúl"_cpv, "oktató"_cpv, "olló"_cpv,
    "orr"_cpv, "ország"_cpv, "óra"_cpv, "óriás"_cpv, "ökör"_cpv, "öböl"_cpv, "öröm"_cpv,
    "ősz"_cpv, "őz"_cpv, "palack"_cpv, "papír"_cpv, "paprika"_cpv, "patak"_cpv, "pék"_cpv,
    "pénz"_cpv, "pillangó"_cpv, "pince"_cpv, "pipacs"_cpv, "pohár"_cpv, "polc"_cpv, "pók"_cpv,
    "rák"_cpv, "rét"_cpv, "répa"_cpv, "rigó"_cpv, "róka"_cpv, "rózsa"_cpv, "szán"_cpv,
    "szappan"_cpv, "szék"_cpv, "szekrény"_cpv, "szél"_cpv, "szem"_cpv, "szilva"_cpv, "szív"_cpv,
    "szoba"_cpv, "szőlő"_cpv, "tál"_cpv, "tanár"_cpv, "tányér"_cpv, "tavasz"_cpv, "tej"_cpv,
    "templom"_cpv, "tenger"_cpv, "tészta"_cpv, "tó"_cpv, "tojás"_cpv, "tök"_cpv, "tölgy"_cpv,
    "tű"_cpv, "tükör"_cpv, "tűz"_cpv, "udvar"_cpv, "ujj"_cpv, "ugorka"_cpv, "úr"_cpv, "út"_cpv,
    "utca"_cpv, "üveg"_cpv, "ügy"_cpv, "ülés"_cpv, "ünnep"_cpv, "üst"_cpv, "vacsora"_cpv,
    "vaj"_cpv, "vár"_cpv, "város"_cpv, "vasút"_cpv, "vér"_cpv, "vihar"_cpv, "virág"_cpv,
    "víz"_cpv, "vonat"_cpv, "zab"_cpv, "zacskó"_cpv, "zászló"_cpv, "zene"_cpv, "zöldség"_cpv,
    "zsák"_cpv, "zsemle"_cpv, "zsír"_cpv, "zsiráf"_cpv, "zseb"_cpv, "zuhany"_cpv, "zokni"_cpv,
    "zongora"_cpv, "zsámoly"_cpv, "hajnal"_cpv, "alkony"_cpv, "bakter"_cpv, "bíró"_cpv,
    "bükk"_cpv, "cserép"_cpv, "dézsa"_cpv, "eke"_cpv, "fazekas"_cpv, "gazda"_cpv,
    "gémeskút"_cpv, "hordár"_cpv, "istálló"_cpv, "jászol"_cpv, "kazal"_cpv, "kemence"_cpv,
    "kenyér"_cpv, "kosarak"_cpv, "lekvár"_cpv, "lovas"_cpv, "malac"_cpv, "mángorló"_cpv,
    "mészáros"_cpv, "molnár"_cpv, "napraforgó"_cpv, "ostor"_cpv, "pajta"_cpv, "patkó"_cpv,
    "pásztor"_cpv,
};

}  // namespace

// Returns the same vector on every call. The function-local static is built on the first call
// only, and the language makes that first initialisation happen once even when threads race for
// it. Callers get a reference to read-only data that lives until the program ends.
const std::vector<std::string>& Words() {
  // An immediately invoked lambda lets the vector be filled and sorted before it becomes const.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    // Each string_view is copied into an owned std::string, so the vector no longer depends on the
    // array's storage.
    for (std::string_view word : kWords) w.emplace_back(word);
    // std::sort is not stable: words whose keys compare equal end up in an order the standard
    // leaves unspecified.
    std::sort(w.begin(), w.end(), [](const std::string& a, const std::string& b) {
      // The key is the text UpperOem returns, compared with std::string's operator<, which orders
      // bytes as unsigned char. Two words that UpperOem turns into the same text therefore count
      // as equal. UpperOem runs twice per comparison, a cost paid only on the first call.
      return text::UpperOem(a) < text::UpperOem(b);
    });
    // Returning the local vector moves it or elides the copy, so its elements are not copied one
    // by one.
    return w;
  }();
  return words;
}

}  // namespace demo
