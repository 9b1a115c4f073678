% Random calls of the five functions of the user layer with hostile
% arguments (layer_calls): a fixed seed and a bounded number of calls, so
% that the run is the same each time. Every error carries a tolvexan:
% identifier, and a failed cfswrite leaves its target as it was and no
% temporary. A longer run by hand: ./scripts/fuzz-layer SECONDS.

%!test
%! dir = tempname ();
%! mkdir (dir);
%! unwind_protect
%!   st = layer_calls (20261225, 300, 240, dir);
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, 'local');
%!   rmdir (dir, 's');
%! end_unwind_protect
%! assert (isempty (st.foreign), strjoin (st.foreign, "\n"));
%! assert (isempty (st.broken), strjoin (st.broken, "\n"));
%! % The calls reached the work of every function, not only its checks.
%! done = struct2cell (st.succeeded);
%! assert (st.calls >= 100 && all ([done{:}] >= 5), sprintf ('%d calls, %s', st.calls, mat2str ([done{:}])));
