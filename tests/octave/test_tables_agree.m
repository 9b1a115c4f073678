% Facts kept in one home and used elsewhere, compared with their home: the
% limits and sample data types of the binary interface header (as the
% program abi_facts prints them) against the layer's tables and the
% reference; the reference's result codes against the layer's texts, and
% those against the Python package's.

%!function abi = header_facts ()
%!  % The header's facts; the layer's private tables on the path too.
%!  addpath (fullfile (getenv ('TOLVEXAN_SOURCE'), 'inst', 'private'));
%!  [status, out] = system (fullfile (getenv ('TOLVEXAN_BUILD'), 'abi_facts'));
%!  assert (status, 0, 'abi_facts failed');
%!  abi = struct ();
%!  eval (out);
%!endfunction

%!function lines = help_section (title)
%!  % The lines of one section of help tolvexan, without its title.
%!  lines = strsplit (get_help_text ('tolvexan'), "\n");
%!  first = find (strcmp (strtrim (lines), title));
%!  assert (numel (first), 1, sprintf ('help tolvexan has no section %s', title));
%!  heads = find (! cellfun (@isempty, regexp (lines, '^\s?[A-Z][A-Z ]+$', 'once')));
%!  last = min ([heads(heads > first), numel(lines) + 1]) - 1;
%!  lines = lines(first + 1:last);
%!endfunction

%!function meaning = reference_codes ()
%!  % The meaning of each code in RESULT CODES, its lines joined.
%!  meaning = containers.Map ('KeyType', 'double', 'ValueType', 'char');
%!  code = [];
%!  for line = help_section ('RESULT CODES')
%!    t = regexp (line{1}, '^\s+(-\d+)\s{2,}(\S.*)$', 'tokens', 'once');
%!    if (! isempty (t))
%!      code = str2double (t{1});
%!      meaning(code) = strtrim (t{2});
%!    elseif (! isempty (code) && ! isempty (strtrim (line{1})))
%!      meaning(code) = [meaning(code) ' ' strtrim(line{1})];
%!    end
%!  end
%!endfunction

%!test
%! % The layer's sample types: the header's codes and element sizes, each
%! % with a class of that size whose range and kind the row states.
%! abi = header_facts ();
%! t = cfs_types ();
%! assert_same ([t.code], abi.codes, 'codes of cfs_types');
%! assert_same ([t.size], abi.sizes, 'sizes of cfs_types');
%! for k = 1:numel (t)
%!   z = cast (0, t(k).class);
%!   what = sprintf ('code %d (%s)', t(k).code, t(k).class);
%!   assert_same (numel (typecast (z, 'uint8')), t(k).size, [what ' bytes']);
%!   assert_same (t(k).integer, isinteger (z), [what ' integer']);
%!   if (t(k).integer)
%!     assert_same ([t(k).lo, t(k).hi], double ([intmin(t(k).class), intmax(t(k).class)]), [what ' range']);
%!   else
%!     assert_same ([t(k).lo, t(k).hi], [-Inf, Inf], [what ' range']);
%!   end
%! end
%! assert (isempty (cfs_types (abi.text)), 'a text is no sample type');

%!test
%! % The limits the layer checks are the header's.
%! abi = header_facts ();
%! L = cfs_limits ();
%! for f = fieldnames (L)'
%!   assert_same (L.(f{1}), abi.(f{1}), ['cfs_limits.' f{1}]);
%! end

%!test
%! % The reference states the header's limits and element sizes.
%! abi = header_facts ();
%! lines = help_section ('LIMITS');
%! cases = {
%!   'channels in a file',           '^0 to (\d+)$',            abi.channels
%!   'file variables in a file',     '^1 to (\d+) ',            abi.vars
%!   'data-section variables',       '^0 to (\d+)$',            abi.vars
%!   'data sections in a file',      '^(\d+)$',                 abi.sections
%!   'comment',                      '^(\d+) characters$',      abi.comment
%!   'channel name, variable description', '^(\d+) characters$', abi.name
%!   'units',                        '^(\d+) characters$',      abi.units
%! };
%! for k = 1:rows (cases)
%!   label = cases{k, 1};
%!   at = find (strncmp (strtrim (lines), label, numel (label)));
%!   assert (numel (at), 1, sprintf ('LIMITS has no line "%s"', label));
%!   value = strtrim (strtrim (lines{at})(numel (label) + 1:end));
%!   t = regexp (value, cases{k, 2}, 'tokens', 'once');
%!   assert (! isempty (t), sprintf ('LIMITS "%s" reads "%s"', label, value));
%!   assert_same (str2double (t{1}), cases{k, 3}, ['LIMITS ' label]);
%! end
%! rows_ = regexp (help_section ('DATA TYPE CODES'), '^\s+(\d)\s+\S.*?\s(\d|varSize)\s{2,}\S', 'tokens', 'once');
%! rows_ = rows_(! cellfun (@isempty, rows_));
%! codes = cellfun (@(r) str2double (r{1}), rows_);
%! sizes = cellfun (@(r) str2double (r{2}), rows_);
%! assert_same (codes, [abi.codes, abi.text], 'codes in DATA TYPE CODES');
%! assert_same (sizes(1:end - 1), abi.sizes, 'bytes in DATA TYPE CODES');

%!test
%! % Each code's text in the layer's messages is its meaning in the
%! % reference, or its first words up to a comma, colon, semicolon, full
%! % stop or bracket.
%! header_facts ();
%! meaning = reference_codes ();
%! assert_same (cell2mat (keys (meaning)), -12:-1, 'codes in RESULT CODES');
%! for code = -12:-1
%!   text = cfs_code_text (code);
%!   whole = meaning(code);
%!   rest = whole(min (numel (text), numel (whole)) + 1:end);
%!   ok = strncmp (whole, text, numel (text)) ...
%!        && (isempty (rest) || any (strncmp (rest, {',', ':', ';', '.', ' ('}, [1 1 1 1 2])));
%!   assert (ok, sprintf ('code %d: the layer says "%s", the reference "%s"', code, text, whole));
%! end

%!test
%! % The Python package gives each code the layer's text, and the same text
%! % for a code the library does not have.
%! header_facts ();
%! errors = fullfile (getenv ('TOLVEXAN_SOURCE'), 'python', 'tolvexan', 'errors.py');
%! [status, out] = system (sprintf (['/usr/bin/python3 -c "import runpy; d = runpy.run_path(''%s''); ' ...
%!   '[print(c, t, sep=chr(9)) for c, t in sorted(d[''CODE_TEXT''].items())]; ' ...
%!   'print(-99, d[''code_text''](-99), sep=chr(9))"'], errors));
%! assert (status, 0, out);
%! rows_ = regexp (strtrim (out), '^(-\d+)\t([^\n]*)$', 'tokens', 'lineanchors');
%! codes = cellfun (@(r) str2double (r{1}), rows_);
%! assert_same (codes, [-12:-1, -99], 'codes of the Python package');
%! for k = 1:numel (rows_)
%!   assert_same (rows_{k}{2}, cfs_code_text (codes(k)), sprintf ('Python text of %d', codes(k)));
%! end
