/*
 * Holds the UTF-8 word tables the sample customers are drawn from; sample.cpp converts the chosen
 * texts to code page 852. Each accessor returns a span over a whole table, and SampleMaker picks
 * an entry by a random number modulo the span's size, so every table must stay non-empty. How
 * often an entry comes up follows from how many times it appears. Adding, removing or reordering
 * entries changes the customers a given seed produces.
 */
#include "sample_words.h"

namespace vevok {
namespace {

// Besides common names, the list includes names with Ö, Ü, ő and ű, so those letters reach
// Utf8ToCp852 and the upper-casing of fields in the sample data.
const char* const kFamilyNames[] = {
    "Nagy",    "Kovács",  "Tóth",     "Szabó",   "Horváth", "Varga",    "Kiss",     "Molnár",
    "Németh",  "Farkas",  "Balogh",   "Papp",    "Takács",  "Juhász",   "Lakatos",  "Mészáros",
    "Oláh",    "Simon",   "Rácz",     "Fekete",  "Szilágyi", "Török",   "Fehér",    "Balázs",
    "Gál",     "Kis",     "Szűcs",    "Kocsis",  "Pintér",  "Fodor",    "Szalai",   "Sipos",
    "Magyar",  "Lukács",  "Gulyás",   "Bíró",    "Király",  "Katona",   "László",   "Jakab",
    "Sándor",  "Boros",   "Fazekas",  "Kelemen", "Antal",   "Soós",     "Vörös",    "Győri",
    "Ördög",   "Öveges",  "Bőröndi",  "Csűrös",  "Dévényi", "Erdős",    "Hegedűs",  "Ürögdi",
};

// For a person, the given name follows the family name, as in "Kovács Éva".
const char* const kGivenNames[] = {
    "László",  "István",  "József",   "János",   "Zoltán",  "Sándor",   "Gábor",    "Ferenc",
    "Attila",  "Péter",   "Tamás",    "Zsolt",   "Tibor",   "András",   "Csaba",    "Imre",
    "Lajos",   "György",  "Balázs",   "Gyula",   "Ödön",    "Bálint",   "Dénes",    "Győző",
    "Mária",   "Erzsébet", "Katalin", "Éva",     "Ilona",   "Anna",     "Zsuzsanna", "Margit",
    "Judit",   "Ágnes",   "Andrea",   "Erika",   "Krisztina", "Enikő",  "Ildikó",   "Réka",
    "Tünde",   "Csilla",  "Kinga",    "Orsolya", "Dóra",    "Zsófia",   "Júlia",    "Írisz",
};

// A firm's name is the family name, a trade and a firm form, as in "Tóth Építő Kft.".
const char* const kTrades[] = {
    "Építő",    "Kereskedelmi", "Fuvarozó", "Szerviz",  "Pékség",  "Kertészet",
    "Asztalos", "Villamos",     "Gépjármű", "Nyomda",   "Műhely",  "Élelmiszer",
    "Borház",   "Tüzép",        "Festő",    "Üveges",   "Őrző",    "Könyvelő",
};

// The last entry spans several words and is appended whole after the trade.
const char* const kFirmForms[] = {"Kft.", "Bt.", "Zrt.", "Kkt.", "és Társa Bt."};

// sample.cpp appends a house number from 1 to 180 followed by a dot, giving for example "Fő utca
// 12.".
const char* const kStreets[] = {
    "Petőfi Sándor utca", "Kossuth Lajos utca", "Rákóczi út",       "Dózsa György út",
    "Ady Endre utca",     "József Attila utca", "Széchenyi tér",    "Béke utca",
    "Fő utca",            "Arany János utca",   "Jókai Mór utca",   "Bartók Béla út",
    "Kölcsey Ferenc utca", "Vörösmarty tér",    "Szent István krt.", "Hunyadi János utca",
    "Táncsics Mihály utca", "Damjanich utca",   "Erkel Ferenc utca", "Bajcsy-Zs. út",
    "Rózsa utca",         "Tűzoltó utca",       "Ősz utca",         "Mező utca",
    "Újvilág utca",       "Szőlőhegy út",       "Határ út",         "Öreg utca",
};

// Three of the twelve entries are empty, so about one customer in four gets no note.
const char* const kNotes[] = {
    "",                       "",                         "",
    "Készpénzzel fizet",      "Átutalás 8 napon belül",   "Szállítás csütörtökön",
    "Ünnepek előtt hívni",    "Számlát e-mailben kéri",   "Hitelkeret felülvizsgálandó",
    "Törzsvásárló, 5% engedmény", "Csak délelőtt érhető el", "Új cím: lásd a levelet",
};

// Each town carries its own postcode, so the two fields always agree. Budapest fills 5 of the 51
// entries with different postcodes, so it comes up more often than any other town.
const Town kTowns[] = {
    {"Budapest", "1011"},      {"Budapest", "1052"},       {"Budapest", "1117"},
    {"Budapest", "1134"},      {"Budapest", "1195"},       {"Debrecen", "4024"},
    {"Szeged", "6720"},        {"Miskolc", "3525"},        {"Pécs", "7621"},
    {"Győr", "9021"},          {"Nyíregyháza", "4400"},    {"Kecskemét", "6000"},
    {"Székesfehérvár", "8000"}, {"Szombathely", "9700"},   {"Szolnok", "5000"},
    {"Tatabánya", "2800"},     {"Kaposvár", "7400"},       {"Érd", "2030"},
    {"Veszprém", "8200"},      {"Békéscsaba", "5600"},     {"Zalaegerszeg", "8900"},
    {"Sopron", "9400"},        {"Eger", "3300"},           {"Nagykanizsa", "8800"},
    {"Dunaújváros", "2400"},   {"Hódmezővásárhely", "6800"}, {"Salgótarján", "3100"},
    {"Cegléd", "2700"},        {"Ózd", "3600"},            {"Baja", "6500"},
    {"Vác", "2600"},           {"Gödöllő", "2100"},        {"Szekszárd", "7100"},
    {"Pápa", "8500"},          {"Gyöngyös", "3200"},       {"Esztergom", "2500"},
    {"Jászberény", "5100"},    {"Orosháza", "5900"},       {"Mosonmagyaróvár", "9200"},
    {"Keszthely", "8360"},     {"Siófok", "8600"},         {"Balatonfüred", "8230"},
    {"Sárospatak", "3950"},    {"Mezőkövesd", "3400"},     {"Őriszentpéter", "9941"},
    {"Zirc", "8420"},          {"Túrkeve", "5420"},        {"Sümeg", "8330"},
    {"Füzesabony", "3390"},    {"Kőszeg", "9730"},         {"Püspökladány", "4150"},
};

}  // namespace

// Each span covers its whole array, with the size fixed at compile time.
std::span<const char* const> FamilyNames() { return kFamilyNames; }
std::span<const char* const> GivenNames() { return kGivenNames; }
std::span<const char* const> Trades() { return kTrades; }
std::span<const char* const> FirmForms() { return kFirmForms; }
std::span<const char* const> Streets() { return kStreets; }
std::span<const char* const> Notes() { return kNotes; }
std::span<const Town> Towns() { return kTowns; }

}  // namespace vevok
