/*
 * Builds a table of programs with the trees they start from and the trees and result they must
 * leave. Trees are JSON text, so a runner parses them, runs the program at c_updateProgramNow and
 * compares both trees as well as the return value. The two value hashes come in as parameters and
 * are joined into the program text, so the table itself does not fix how a hash is computed.
 */
#pragma once

// The update-program cases that every runner of programs must agree on, each a small fixture: the
// program, the data and meta it runs on, and what it leaves. The client's runner and the loopback
// service's both run them. The run's time is c_updateProgramNow; the base is 900 unless the meta says
// otherwise, so a touch stamps 100.

#include <cstdint>
#include <string>
#include <vector>

namespace Aerie::Testing
{

// Data and meta are both checked because an opcode can change one without the other: bool_and
// changes "b" without a stamp, and a pop from a text stamps it without a change.
struct UpdateProgramCase
{
    const char* name;
    // Owns its text because some programs are joined at run time with a hash; the pointer fields
    // refer to literals, which last as long as the process.
    std::string program;
    const char* data;
    // Without "~" the base is 0, so the "enter and leave" case stamps 1000 rather than 100.
    const char* meta;
    // What Run must return. An instruction whose condition does not hold still counts as run, so
    // those cases expect true; false is for a program that stops early.
    bool result;
    // For a failing case this includes what earlier instructions did: "leave_n beyond the depth"
    // keeps the b added before the climb that fails.
    const char* dataAfter;
    // Run itself adds a null "~" when the meta has none, which is why even "leave at the root
    // fails" expects a changed meta.
    const char* metaAfter;
};

// Stamps and elapsed times in the cases are worked from this number: add_delta_time has base 900
// and stamp 70, so 1000 - 970 = 30 have elapsed, times 2 is 60, and 1 becomes 61. Another value
// here means working those cases again.
constexpr uint32_t c_updateProgramNow = 1000;

// hashOfX and hashOfOne: the value hashes of the text "x" and of the number 1, which the conditional
// set and the removals compare.
inline std::vector<UpdateProgramCase> UpdateProgramCases(uint32_t hashOfXValue, uint32_t hashOfOneValue)
{
    // Written in decimal because a program carries a hash as a bare JSON number; in quotes it
    // would be a text, and the instruction would be skipped.
    const std::string hashOfX = std::to_string(hashOfXValue);
    const std::string hashOfOne = std::to_string(hashOfOneValue);
    // In "enter and leave" the push stamps l two levels down; then the pop on "a" finds an object,
    // changes nothing and stamps "a" itself, which replaces the nested stamps with 1000. The case
    // that "consumes 4" puts an ADD after the skipped set, since a wrong length would make the run
    // read an operand as an opcode.
    return {
        {"add", R"([20,"coins",5])", R"({"coins":10})", R"({"~":900})", true, R"({"coins":15})",
         R"({"~":900,"coins":100})"},
        {"enter and leave_n", R"([0,"a",20,"b",1,2,1,20,"c",1])", "{}", R"({"~":900})", true,
         R"({"a":{"b":1},"c":1})", R"({"~":900,"a":{"b":100},"c":100})"},
        {"enter and leave", R"([0,"a",0,"b",41,"l",1,1,1,42,"a"])", "{}", "{}", true,
         R"({"a":{"b":{"l":[1]}}})", R"({"~":null,"a":1000})"},
        {"leave_n of 0 changes nothing", R"([0,"a",2,0,20,"x",1])", "{}", R"({"~":900})", true,
         R"({"a":{"x":1}})", R"({"~":900,"a":{"x":100}})"},
        {"set_if_equal on null", R"([10,"k",{"v":1},0])", "{}", R"({"~":900})", true, R"({"k":{"v":1}})",
         R"({"~":900,"k":100})"},
        {"set_if_equal with the matching hash", R"([10,"k",2,)" + hashOfX + "])", R"({"k":"x"})",
         R"({"~":900})", true, R"({"k":2})", R"({"~":900,"k":100})"},
        {"set_if_equal with another hash", R"([10,"k",2,)" + hashOfOne + "])", R"({"k":"x"})", R"({"~":900})",
         true, R"({"k":"x"})", R"({"~":900})"},
        {"set_if_equal without a number hash consumes 4", R"([10,"k",1,"not a number",20,"n",1])",
         R"({"k":5})", R"({"~":900})", true, R"({"k":5,"n":1})", R"({"~":900,"n":100})"},
        {"parent merges into the current node", R"([-1,10,"k",{"k":1,"x":2},7])", R"({"k":null,"y":3})",
         R"({"~":900})", true, R"({"k":1,"x":2,"y":3})", R"({"~":900,"k":100})"},
        {"set_if_less holds", R"([11,"k",3])", R"({"k":5})", R"({"~":900})", true, R"({"k":3})",
         R"({"~":900,"k":100})"},
        {"set_if_less does not hold", R"([11,"k",7])", R"({"k":5})", R"({"~":900})", true, R"({"k":5})",
         R"({"~":900})"},
        {"set_if_less with parent compares the member", R"([-1,11,"k",{"k":3,"m":1}])", R"({"k":5})",
         R"({"~":900})", true, R"({"k":3,"m":1})", R"({"~":900,"k":100})"},
        {"set_if_greater on a text sets", R"([12,"k",1])", R"({"k":"t"})", R"({"~":900})", true, R"({"k":1})",
         R"({"~":900,"k":100})"},
        {"set_if_greater with a text operand never holds", R"([12,"k","a"])", R"({"k":1})", R"({"~":900})",
         true, R"({"k":1})", R"({"~":900})"},
        {"set_if_newer, stored newer", R"([13,"k",5,100])", R"({"k":1})", R"({"~":50,"k":100})", true,
         R"({"k":1})", R"({"~":50,"k":100})"},
        {"set_if_newer, stored older", R"([13,"k",5,100])", R"({"k":1})", R"({"~":50,"k":40})", true,
         R"({"k":5})", R"({"~":50,"k":50})"},
        {"mul", R"([21,"k",3])", R"({"k":4})", R"({"~":900})", true, R"({"k":12})", R"({"~":900,"k":100})"},
        {"bit ops", R"([22,"a",6,23,"o",6,24,"x",6,25,"n"])", R"({"a":3,"o":3,"x":3,"n":0})", R"({"~":900})",
         true, R"({"a":2,"o":7,"x":5,"n":4294967295})", R"({"~":900,"a":100,"o":100,"x":100,"n":100})"},
        {"mod", R"([26,"k",4,26,"z",0])", R"({"k":10,"z":7})", R"({"~":900})", true, R"({"k":2,"z":7})",
         R"({"~":900,"k":100,"z":100})"},
        {"add_delta_time", R"([27,"energy",2])", R"({"energy":1})", R"({"~":900,"energy":70})", true,
         R"({"energy":61})", R"({"~":900,"energy":100})"},
        {"add_delta_time with nothing elapsed", R"([27,"energy",2])", R"({"energy":1})",
         R"({"~":900,"energy":100})", true, R"({"energy":1})", R"({"~":900,"energy":100})"},
        {"string_append", R"([30,"s","b",30,"t","c"])", R"({"s":"a","t":5})", R"({"~":900})", true,
         R"({"s":"ab","t":"c"})", R"({"~":900,"s":100,"t":100})"},
        {"pushes and pops", R"([40,"l",0,41,"l",9,42,"m",43,"n",42,"o"])",
         R"({"l":[1],"m":[1,2],"n":[1,2],"o":"t"})", R"({"~":900})", true,
         R"({"l":[0,1,9],"m":[2],"n":[1],"o":"t"})", R"({"~":900,"l":100,"m":100,"n":100,"o":100})"},
        {"remove_all", R"([44,"l",)" + hashOfX + "])", R"({"l":["x","x",1,"x"]})", R"({"~":900})", true,
         R"({"l":[1]})", R"({"~":900,"l":100})"},
        {"remove_one", R"([45,"l",)" + hashOfX + "])", R"({"l":[1,"x","x"]})", R"({"~":900})", true,
         R"({"l":[1,"x"]})", R"({"~":900,"l":100})"},
        {"remove_one of nothing touches nothing", R"([45,"l",)" + hashOfX + "])", R"({"l":[1]})",
         R"({"~":900})", true, R"({"l":[1]})", R"({"~":900})"},
        {"push_pop", R"([46,"log","x",3])", R"({"log":[1,2,3]})", R"({"~":900})", true,
         R"({"log":[2,3,"x"]})", R"({"~":900,"log":100})"},
        {"bool_invert", R"([50,"b"])", R"({"b":false})", R"({"~":900})", true, R"({"b":true})",
         R"({"~":900,"b":100})"},
        {"bool_and", R"([51,"b",false,51,"n",true])", R"({"b":true,"n":1})", R"({"~":900})", true,
         R"({"b":false,"n":false})", R"({"~":900,"n":100})"},
        {"bool_or", R"([52,"b",true,52,"n",true])", R"({"b":false,"n":"t"})", R"({"~":900})", true,
         R"({"b":true,"n":true})", R"({"~":900,"n":100})"},
        {"bool_xor stores integers", R"([53,"flag",true,53,"n",true])", R"({"flag":true,"n":"t"})",
         R"({"~":900})", true, R"({"flag":0,"n":1})", R"({"~":900,"n":100})"},
        {"move", R"([60,"a","b"])", R"({"a":{"x":1},"b":2})", R"({"~":900})", true, R"({"b":{"x":1}})",
         R"({"~":900})"},
        {"a numeric key on an array", R"([20,1,5])", R"([1,2])", R"({"~":900})", true, "[1,7]",
         R"({"~":900,"1":100})"},
        {"leave at the root fails", "[1]", "{}", "{}", false, "{}", R"({"~":null})"},
        {"leave_n beyond the depth fails and keeps what ran", R"([0,"a",20,"b",1,2,2])", "{}", R"({"~":900})",
         false, R"({"a":{"b":1}})", R"({"~":900,"a":{"b":100}})"},
        {"an unknown opcode fails", R"([99,"k"])", "{}", R"({"~":900})", false, "{}", R"({"~":900})"},
        {"a key that is not a key fails", R"([20,{},1])", "{}", R"({"~":900})", false, "{}", R"({"~":900})"},
        {"a text where an opcode belongs fails", R"(["x"])", "{}", R"({"~":900})", false, "{}",
         R"({"~":900})"},
        {"a modifier at the end fails", "[-1]", "{}", R"({"~":900})", false, "{}", R"({"~":900})"},
        {"another modifier is ignored", R"([-2,20,"k",1])", "{}", R"({"~":900})", true, R"({"k":1})",
         R"({"~":900,"k":100})"},
        {"a key past the growth limit fails", R"([20,100000000,1])", "[]", R"({"~":900})", false, "[]",
         R"({"~":900})"},
    };
}

} // namespace Aerie::Testing
