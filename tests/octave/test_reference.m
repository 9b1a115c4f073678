% The reference in `help tolvexan` against the command table: the table
% compiled into the module (its usage list) and the one the tests keep.

%!function names = module_commands ()
%!  names = regexp (evalc ('tolvexan ()'), 'cfs\w+', 'match');
%!endfunction

%!function [names, outputs] = help_forms (text)
%!  % Every line of the help that begins with a call: the command and the
%!  % number of outputs it is shown with.
%!  forms = regexp (text, '(?m)^[ \t]*((?:\[[^\]\n]*\]\s*=|\w+\s*=)?)\s*tolvexan\(''(\w+)''', 'tokens');
%!  names = cellfun (@(t) t{2}, forms, 'UniformOutput', false);
%!  outputs = cellfun (@(t) numel (regexp (t{1}, '[^\[\],=\s]+', 'match')), forms);
%!endfunction

%!test
%! % The help shows each of the 27 commands and no other.
%! table = dispatch_table ();
%! names = help_forms (get_help_text ('tolvexan'));
%! assert (numel (table(:, 1)), 27);
%! assert_same (sort (unique (names)), sort (table(:, 1))', 'commands in the help');
%! assert_same (sort (module_commands ()), sort (table(:, 1))', 'commands of the module');

%!test
%! % Every call in the help asks for as many outputs as its command needs.
%! table = dispatch_table ();
%! [names, outputs] = help_forms (get_help_text ('tolvexan'));
%! for k = 1:numel (names)
%!   required = table{strcmp (table(:, 1), names{k}), 2};
%!   assert (outputs(k) == max (required, 0), ...
%!           sprintf ('%s is shown with %d outputs, needs %d', names{k}, outputs(k), required));
%! end

%!test
%! % The help quotes each command's message for a wrong number of outputs
%! % and for a call without its own arguments, word for word.
%! table = dispatch_table ();
%! text = regexprep (get_help_text ('tolvexan'), '\s+', ' ');
%! for k = 1:rows (table)
%!   messages = table(k, [3 6]);
%!   if (strcmp (table{k, 5}, 'call'))
%!     messages(2) = [];
%!   end
%!   for m = messages(! cellfun (@isempty, messages))
%!     assert (! isempty (strfind (text, regexprep (m{1}, '\s+', ' '))), ...
%!             sprintf ('help tolvexan does not quote "%s"', m{1}));
%!   end
%! end
