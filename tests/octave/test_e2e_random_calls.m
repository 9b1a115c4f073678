% Stateful random calls against the project's own library (random_calls):
% a fixed seed and a bounded number of calls, so that the run is the same
% each time and takes about 30 s under the sanitizer build. A longer run by
% hand: ./scripts/fuzz-calls SECONDS.

%!test
%! dir = tempname ();
%! mkdir (dir);
%! unwind_protect
%!   st = random_calls (20261222, 4000, 120, dir);
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, 'local');
%!   rmdir (dir, 's');
%! end_unwind_protect
%! t = dispatch_table ();
%! assert (sort (st.commands), sort (t(:, 1)'));
%! assert (isempty (st.foreign), strjoin (st.foreign, "\n"));
%! assert (isempty (st.mismatches), strjoin (st.mismatches, "\n"));
%! % The run made files, wrote into them and read back what it wrote.
%! assert (st.calls >= 4000 && st.files > 10 && st.bytes > 0 && st.values > 0, ...
%!         sprintf ('%d calls, %d files, %d bytes, %d values', st.calls, st.files, st.bytes, st.values));
