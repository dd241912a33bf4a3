# The key that signs the shipped offline static data, and the public half the client verifies with.
#
# AERIE_STATIC_DATA_SIGNING_KEY names a PEM private key (a release keeps it outside the tree). Left
# empty, this build folder gets a developer key of its own, made once at the first configure and
# readable by its owner only. Either way AERIE_STATIC_DATA_SIGNING_KEY_FILE is the key used, and
# AERIE_STATIC_DATA_MODULUS / _EXPONENT become its public values unless the build gave them; given
# ones that are not the key's stop the configure, since the client would then refuse every file
# the build signs.

find_program(AERIE_OPENSSL openssl REQUIRED)
mark_as_advanced(AERIE_OPENSSL)

if(AERIE_STATIC_DATA_SIGNING_KEY STREQUAL "")
  set(aerie_key_folder ${CMAKE_BINARY_DIR}/aerie-dev-key)
  set(AERIE_STATIC_DATA_SIGNING_KEY_FILE ${aerie_key_folder}/private.pem)
  if(NOT EXISTS ${AERIE_STATIC_DATA_SIGNING_KEY_FILE})
    file(MAKE_DIRECTORY ${aerie_key_folder})
    # The mask keeps the private key from ever being readable by others, even for a moment.
    execute_process(
      COMMAND sh -c "umask 077 && exec \"$0\" genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_keygen_pubexp:65537 -out \"$1\""
              ${AERIE_OPENSSL} ${AERIE_STATIC_DATA_SIGNING_KEY_FILE}
      RESULT_VARIABLE aerie_key_result ERROR_VARIABLE aerie_key_error OUTPUT_QUIET)
    if(NOT aerie_key_result EQUAL 0)
      file(REMOVE ${AERIE_STATIC_DATA_SIGNING_KEY_FILE})
      message(FATAL_ERROR "the developer signing key could not be made: ${aerie_key_error}")
    endif()
    message(STATUS "Made this build folder's developer signing key in ${aerie_key_folder}")
  endif()
  file(CHMOD ${AERIE_STATIC_DATA_SIGNING_KEY_FILE} PERMISSIONS OWNER_READ OWNER_WRITE)
  if(NOT EXISTS ${aerie_key_folder}/public.pem)
    execute_process(COMMAND ${AERIE_OPENSSL} pkey -in ${AERIE_STATIC_DATA_SIGNING_KEY_FILE} -pubout
                            -out ${aerie_key_folder}/public.pem
                    RESULT_VARIABLE aerie_key_result ERROR_QUIET OUTPUT_QUIET)
    if(NOT aerie_key_result EQUAL 0)
      message(FATAL_ERROR "the developer key's public half could not be written")
    endif()
  endif()
else()
  set(AERIE_STATIC_DATA_SIGNING_KEY_FILE ${AERIE_STATIC_DATA_SIGNING_KEY})
  if(NOT EXISTS ${AERIE_STATIC_DATA_SIGNING_KEY_FILE})
    message(FATAL_ERROR "AERIE_STATIC_DATA_SIGNING_KEY names no file: ${AERIE_STATIC_DATA_SIGNING_KEY}")
  endif()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${AERIE_STATIC_DATA_SIGNING_KEY_FILE})

# The key's public values as the client holds them: the modulus with a leading 00 byte, the
# exponent as at least 3 bytes; hexadecimal in lower case. The key's text itself is never printed.
execute_process(COMMAND ${AERIE_OPENSSL} rsa -in ${AERIE_STATIC_DATA_SIGNING_KEY_FILE} -noout -modulus
                RESULT_VARIABLE aerie_key_result OUTPUT_VARIABLE aerie_modulus ERROR_QUIET)
execute_process(COMMAND ${AERIE_OPENSSL} rsa -in ${AERIE_STATIC_DATA_SIGNING_KEY_FILE} -noout -text
                RESULT_VARIABLE aerie_text_result OUTPUT_VARIABLE aerie_key_text ERROR_QUIET)
string(REGEX MATCH "Modulus=([0-9A-Fa-f]+)" aerie_modulus "${aerie_modulus}")
set(aerie_modulus "${CMAKE_MATCH_1}")
string(REGEX MATCH "publicExponent: [0-9]+ \\(0x([0-9A-Fa-f]+)\\)" aerie_exponent "${aerie_key_text}")
set(aerie_exponent "${CMAKE_MATCH_1}")
unset(aerie_key_text)
if(NOT aerie_key_result EQUAL 0 OR NOT aerie_text_result EQUAL 0 OR aerie_modulus STREQUAL ""
   OR aerie_exponent STREQUAL "")
  message(FATAL_ERROR "${AERIE_STATIC_DATA_SIGNING_KEY_FILE} is not an RSA private key in PEM")
endif()
string(TOLOWER "00${aerie_modulus}" aerie_modulus)
string(TOLOWER "${aerie_exponent}" aerie_exponent)
string(LENGTH "${aerie_exponent}" aerie_length)
math(EXPR aerie_odd "${aerie_length} % 2")
if(aerie_odd)
  set(aerie_exponent "0${aerie_exponent}")
endif()
string(LENGTH "${aerie_exponent}" aerie_length)
while(aerie_length LESS 6)
  set(aerie_exponent "00${aerie_exponent}")
  string(LENGTH "${aerie_exponent}" aerie_length)
endwhile()

# Given values count as the key's when they are the same number, whatever their case or leading zeros.
function(aerie_same_number given derived out)
  string(TOLOWER "${given}" given)
  string(REGEX REPLACE "^0+" "" given "${given}")
  string(REGEX REPLACE "^0+" "" derived "${derived}")
  if(given STREQUAL derived)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()
foreach(part MODULUS EXPONENT)
  string(TOLOWER "${part}" lower)
  if(NOT AERIE_STATIC_DATA_${part} STREQUAL "")
    aerie_same_number("${AERIE_STATIC_DATA_${part}}" "${aerie_${lower}}" aerie_same)
    if(NOT aerie_same)
      message(FATAL_ERROR "AERIE_STATIC_DATA_${part} is not the ${lower} of the signing key "
                          "${AERIE_STATIC_DATA_SIGNING_KEY_FILE}: the client would refuse the offline set it signs")
    endif()
  endif()
  # A normal variable over the cache entry: the given value stays what the user set.
  set(AERIE_STATIC_DATA_${part} "${aerie_${lower}}")
endforeach()
