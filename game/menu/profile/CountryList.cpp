/*
 * Turns country codes into what a country chooser needs: English names, a list order and flag
 * sprite paths. Names come from a fixed table keyed by upper-case code, and the order follows
 * those names rather than the codes. SortedCodes runs each code through Name and SortKey, sorts by
 * the result and hands back just the codes. Nothing is cached, so each SortedCodes call sorts
 * anew. The table is built during static initialisation, so static objects of other source files
 * must not look names up from their constructors.
 */
#include "game/menu/profile/CountryList.h"

#include "game/menu/courses/AreaElement.h"
#include "game/model/util/CountryCodes.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace korveld::menu
{

namespace
{

// clang-format off
const std::map<std::string_view, std::string_view> NAMES = {
    {"AD", "Andorra"},
    {"AE", "United Arab Emirates"},
    {"AF", "Afghanistan"},
    {"AG", "Antigua and Barbuda"},
    {"AI", "Anguilla"},
    {"AL", "Albania"},
    {"AM", "Armenia"},
    {"AO", "Angola"},
    {"AQ", "Antarctica"},
    {"AR", "Argentina"},
    {"AS", "American Samoa"},
    {"AT", "Austria"},
    {"AU", "Australia"},
    {"AW", "Aruba"},
    {"AX", "Åland Islands"},
    {"AZ", "Azerbaijan"},
    {"BA", "Bosnia and Herzegovina"},
    {"BB", "Barbados"},
    {"BD", "Bangladesh"},
    {"BE", "Belgium"},
    {"BF", "Burkina Faso"},
    {"BG", "Bulgaria"},
    {"BH", "Bahrain"},
    {"BI", "Burundi"},
    {"BJ", "Benin"},
    {"BL", "Saint Barthélemy"},
    {"BM", "Bermuda"},
    {"BN", "Brunei"},
    {"BO", "Bolivia"},
    {"BQ", "Caribbean Netherlands"},
    {"BR", "Brazil"},
    {"BS", "Bahamas"},
    {"BT", "Bhutan"},
    {"BV", "Bouvet Island"},
    {"BW", "Botswana"},
    {"BY", "Belarus"},
    {"BZ", "Belize"},
    {"CA", "Canada"},
    {"CC", "Cocos (Keeling) Islands"},
    {"CD", "DR Congo"},
    {"CF", "Central African Republic"},
    {"CG", "Congo"},
    {"CH", "Switzerland"},
    {"CI", "Côte d'Ivoire"},
    {"CK", "Cook Islands"},
    {"CL", "Chile"},
    {"CM", "Cameroon"},
    {"CN", "China"},
    {"CO", "Colombia"},
    {"CR", "Costa Rica"},
    {"CU", "Cuba"},
    {"CV", "Cape Verde"},
    {"CW", "Curaçao"},
    {"CX", "Christmas Island"},
    {"CY", "Cyprus"},
    {"CZ", "Czechia"},
    {"DE", "Germany"},
    {"DJ", "Djibouti"},
    {"DK", "Denmark"},
    {"DM", "Dominica"},
    {"DO", "Dominican Republic"},
    {"DZ", "Algeria"},
    {"EC", "Ecuador"},
    {"EE", "Estonia"},
    {"EG", "Egypt"},
    {"EH", "Western Sahara"},
    {"ER", "Eritrea"},
    {"ES", "Spain"},
    {"ET", "Ethiopia"},
    {"FI", "Finland"},
    {"FJ", "Fiji"},
    {"FK", "Falkland Islands"},
    {"FM", "Micronesia"},
    {"FO", "Faroe Islands"},
    {"FR", "France"},
    {"GA", "Gabon"},
    {"GB", "United Kingdom"},
    {"GD", "Grenada"},
    {"GE", "Georgia"},
    {"GF", "French Guiana"},
    {"GG", "Guernsey"},
    {"GH", "Ghana"},
    {"GI", "Gibraltar"},
    {"GL", "Greenland"},
    {"GM", "Gambia"},
    {"GN", "Guinea"},
    {"GP", "Guadeloupe"},
    {"GQ", "Equatorial Guinea"},
    {"GR", "Greece"},
    {"GS", "South Georgia and the South Sandwich Islands"},
    {"GT", "Guatemala"},
    {"GU", "Guam"},
    {"GW", "Guinea-Bissau"},
    {"GY", "Guyana"},
    {"HK", "Hong Kong"},
    {"HM", "Heard Island and McDonald Islands"},
    {"HN", "Honduras"},
    {"HR", "Croatia"},
    {"HT", "Haiti"},
    {"HU", "Hungary"},
    {"ID", "Indonesia"},
    {"IE", "Ireland"},
    {"IL", "Israel"},
    {"IM", "Isle of Man"},
    {"IN", "India"},
    {"IO", "British Indian Ocean Territory"},
    {"IQ", "Iraq"},
    {"IR", "Iran"},
    {"IS", "Iceland"},
    {"IT", "Italy"},
    {"JE", "Jersey"},
    {"JM", "Jamaica"},
    {"JO", "Jordan"},
    {"JP", "Japan"},
    {"KE", "Kenya"},
    {"KG", "Kyrgyzstan"},
    {"KH", "Cambodia"},
    {"KI", "Kiribati"},
    {"KM", "Comoros"},
    {"KN", "Saint Kitts and Nevis"},
    {"KP", "North Korea"},
    {"KR", "South Korea"},
    {"KW", "Kuwait"},
    {"KY", "Cayman Islands"},
    {"KZ", "Kazakhstan"},
    {"LA", "Laos"},
    {"LB", "Lebanon"},
    {"LC", "Saint Lucia"},
    {"LI", "Liechtenstein"},
    {"LK", "Sri Lanka"},
    {"LR", "Liberia"},
    {"LS", "Lesotho"},
    {"LT", "Lithuania"},
    {"LU", "Luxembourg"},
    {"LV", "Latvia"},
    {"LY", "Libya"},
    {"MA", "Morocco"},
    {"MC", "Monaco"},
    {"MD", "Moldova"},
    {"ME", "Montenegro"},
    {"MF", "Saint Martin"},
    {"MG", "Madagascar"},
    {"MH", "Marshall Islands"},
    {"MK", "North Macedonia"},
    {"ML", "Mali"},
    {"MM", "Myanmar"},
    {"MN", "Mongolia"},
    {"MO", "Macao"},
    {"MP", "Northern Mariana Islands"},
    {"MQ", "Martinique"},
    {"MR", "Mauritania"},
    {"MS", "Montserrat"},
    {"MT", "Malta"},
    {"MU", "Mauritius"},
    {"MV", "Maldives"},
    {"MW", "Malawi"},
    {"MX", "Mexico"},
    {"MY", "Malaysia"},
    {"MZ", "Mozambique"},
    {"NA", "Namibia"},
    {"NC", "New Caledonia"},
    {"NE", "Niger"},
    {"NF", "Norfolk Island"},
    {"NG", "Nigeria"},
    {"NI", "Nicaragua"},
    {"NL", "Netherlands"},
    {"NO", "Norway"},
    {"NP", "Nepal"},
    {"NR", "Nauru"},
    {"NU", "Niue"},
    {"NZ", "New Zealand"},
    {"OM", "Oman"},
    {"PA", "Panama"},
    {"PE", "Peru"},
    {"PF", "French Polynesia"},
    {"PG", "Papua New Guinea"},
    {"PH", "Philippines"},
    {"PK", "Pakistan"},
    {"PL", "Poland"},
    {"PM", "Saint Pierre and Miquelon"},
    {"PN", "Pitcairn Islands"},
    {"PR", "Puerto Rico"},
    {"PS", "Palestine"},
    {"PT", "Portugal"},
    {"PW", "Palau"},
    {"PY", "Paraguay"},
    {"QA", "Qatar"},
    {"RE", "Réunion"},
    {"RO", "Romania"},
    {"RS", "Serbia"},
    {"RU", "Russia"},
    {"RW", "Rwanda"},
    {"SA", "Saudi Arabia"},
    {"SB", "Solomon Islands"},
    {"SC", "Seychelles"},
    {"SD", "Sudan"},
    {"SE", "Sweden"},
    {"SG", "Singapore"},
    {"SH", "Saint Helena, Ascension and Tristan da Cunha"},
    {"SI", "Slovenia"},
    {"SJ", "Svalbard and Jan Mayen"},
    {"SK", "Slovakia"},
    {"SL", "Sierra Leone"},
    {"SM", "San Marino"},
    {"SN", "Senegal"},
    {"SO", "Somalia"},
    {"SR", "Suriname"},
    {"SS", "South Sudan"},
    {"ST", "São Tomé and Príncipe"},
    {"SV", "El Salvador"},
    {"SX", "Sint Maarten"},
    {"SY", "Syria"},
    {"SZ", "Eswatini"},
    {"TC", "Turks and Caicos Islands"},
    {"TD", "Chad"},
    {"TF", "French Southern Territories"},
    {"TG", "Togo"},
    {"TH", "Thailand"},
    {"TJ", "Tajikistan"},
    {"TK", "Tokelau"},
    {"TL", "Timor-Leste"},
    {"TM", "Turkmenistan"},
    {"TN", "Tunisia"},
    {"TO", "Tonga"},
    {"TR", "Türkiye"},
    {"TT", "Trinidad and Tobago"},
    {"TV", "Tuvalu"},
    {"TW", "Taiwan"},
    {"TZ", "Tanzania"},
    {"UA", "Ukraine"},
    {"UG", "Uganda"},
    {"UM", "United States Minor Outlying Islands"},
    {"US", "United States"},
    {"UY", "Uruguay"},
    {"UZ", "Uzbekistan"},
    {"VA", "Vatican City"},
    {"VC", "Saint Vincent and the Grenadines"},
    {"VE", "Venezuela"},
    {"VG", "British Virgin Islands"},
    {"VI", "U.S. Virgin Islands"},
    {"VN", "Vietnam"},
    {"VU", "Vanuatu"},
    {"WF", "Wallis and Futuna"},
    {"WS", "Samoa"},
    {"YE", "Yemen"},
    {"YT", "Mayotte"},
    {"ZA", "South Africa"},
    {"ZM", "Zambia"},
    {"ZW", "Zimbabwe"},
};
// clang-format on

/// The letters with accents the names hold, and the plain letter each sorts as.
constexpr std::pair<std::string_view, char> ACCENTED[] = {
    {"\u00c5", 'A'}, {"\u00e3", 'a'}, {"\u00e7", 'c'}, {"\u00e9", 'e'}, {"\u00ed", 'i'}, {"\u00f4", 'o'},
    {"\u00fc", 'u'},
};

/// The name as it sorts: accented letters as their plain letter, lower case.
std::string SortKey(std::string_view name)
{
    // The key is for comparing, not for showing. Strings compare byte by byte as unsigned values,
    // and in UTF-8 an accented letter starts with a byte above 'z', so an unfolded "Åland Islands"
    // would land after "Zimbabwe". Its key "aland islands" puts it between "Afghanistan" and
    // "Albania" instead.
    std::string key;
    // The loop header has no step because letters differ in length: a plain letter moves on by one
    // byte, while "Å" takes two in UTF-8 and moves on by two.
    for (std::size_t i = 0; i < name.size();)
    {
        bool folded = false;
        for (const auto& [letter, plain] : ACCENTED)
        {
            // Near the end of the name substr returns a shorter piece, which then simply does not
            // match. It cannot throw here because i stays below name.size().
            if (name.substr(i, letter.size()) == letter)
            {
                key += static_cast<char>(std::tolower(static_cast<unsigned char>(plain)));
                i += letter.size();
                folded = true;
                break;
            }
        }
        if (!folded)
        {
            // A letter that ACCENTED lacks comes through here byte by byte, so a new name with
            // another accent needs an entry there to sort properly. The cast to unsigned char is
            // required, since std::tolower is undefined for negative values other than EOF.
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
            ++i;
        }
    }
    return key;
}

} // namespace

std::vector<std::string_view> CountryList::SortedCodes()
{
    // The result holds views, not copies, so the codes handed back stay valid only as long as the
    // text behind CountryCodes::All() does.
    const auto& all = CountryCodes::All();
    std::vector<std::string_view> codes(all.begin(), all.end());
    // Each key is built once and kept beside its code; building it inside a comparison would
    // repeat the folding many times during the sort.
    std::vector<std::pair<std::string, std::string_view>> keyed;
    keyed.reserve(codes.size());
    for (std::string_view code : codes)
    {
        keyed.emplace_back(SortKey(Name(code)), code);
    }
    // Pairs compare by key first and by code second, so two equal names would still come out in a
    // fixed order. A code without a name sorts by its own letters in lower case, because Name
    // returns the code itself.
    std::sort(keyed.begin(), keyed.end());
    // Both lists have the same length, so the sorted codes can overwrite the unsorted ones in
    // place.
    for (std::size_t i = 0; i < keyed.size(); ++i)
    {
        codes[i] = keyed[i].second;
    }
    return codes;
}

std::string CountryList::Name(std::string_view code)
{
    // The match is exact: "DE" gives "Germany", while "de" is not found and comes back as "de".
    // The text is copied into a new string, so the result does not depend on how long the caller's
    // view lives.
    const auto found = NAMES.find(code);
    return found != NAMES.end() ? std::string(found->second) : std::string(code);
}

std::string CountryList::FlagSprite(std::string_view code)
{
    // AreaElement picks the path, so a change to its flag rule also changes the flags shown here.
    return AreaElement::FlagSprite(std::string(code));
}

} // namespace korveld::menu
