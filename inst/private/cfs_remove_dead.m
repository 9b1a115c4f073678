function cfs_remove_dead (file)
  % Removes the temporaries that writers of `file` (cfswrite) left when
  % they died: '.<name>.<token>.part' and '.<name>.<token>.lock' beside
  % it, with their journals and the library's own temporaries of them, of
  % each token whose lock nobody holds. A live writer holds its lock from
  % before its part exists until after the part is renamed or removed: a
  % lock of cfs_native('lock') (an empty file) is dead when its flock can
  % be taken, and one that is a file of the library's (a writer's lock on
  % Windows) when the library opens it for editing, which it refuses (-2)
  % for a file that is open for writing, here or in another process.
  % Without a lock the token's part is left alone (its writer may not have
  % made the lock yet); the library's dead temporaries of the lock's name
  % go, as the library removes them when that name is opened. Temporaries
  % of other targets are not touched. Removing is best effort: it raises
  % no error. The native helper reads the folder and tries the locks in
  % one call, as this runs before every cfsread and cfsinfo too.
  cfs_native_call ('removeDead', file);
end

%!test
%! % Writers' locks of cfs_native('lock'): a held one keeps its part, in
%! % this process and in another; one that nobody holds goes with its part
%! % and journal, lock last; a lock that is let go is removed, but only
%! % while it is the file that was locked.
%! folder = tempname ();
%! mkdir (folder);
%! t = fullfile (folder, 't.cfs');
%! at = @(name) fullfile (folder, name);
%! put = @(name) fclose (fopen (at (name), 'w'));
%! names = @() setdiff ({dir(folder).name}, {'.', '..'});
%! unwind_protect
%!   live = cfs_native ('lock', at ('.t.cfs.live.lock'));
%!   assert (live >= 0 && dir (at ('.t.cfs.live.lock')).bytes == 0);
%!   assert (cfs_native ('lock', at ('.t.cfs.live.lock')) == -2);
%!   put ('.t.cfs.live.part');
%!   put ('.t.cfs.other.lock'); put ('.t.cfs.other.part'); put ('.t.cfs.other.part-journal');
%!   put ('.t.cfs.away.lock'); put ('.t.cfs.away.part');
%!   [~, pid] = system (sprintf ('flock -n -o %s sleep 5 >/dev/null 2>&1 & echo $!', at ('.t.cfs.away.lock')));
%!   pause (0.3);
%!   cfs_remove_dead (t);
%!   assert_same (sort (names ()), sort ({'.t.cfs.away.lock', '.t.cfs.away.part', ...
%!                '.t.cfs.live.lock', '.t.cfs.live.part'}), 'with two held');
%!   system (['kill ' strtrim(pid)]);
%!   pause (0.3);
%!   cfs_remove_dead (t);
%!   assert_same (sort (names ()), sort ({'.t.cfs.live.lock', '.t.cfs.live.part'}), 'one let go');
%!   delete (at ('.t.cfs.live.part'));
%!   cfs_native ('unlock', at ('.t.cfs.live.lock'), live);
%!   assert (isempty (names ()));
%!   % A lock whose name now holds another file leaves that file alone.
%!   again = cfs_native ('lock', at ('.t.cfs.x.lock'));
%!   rename (at ('.t.cfs.x.lock'), at ('moved'));
%!   put ('.t.cfs.x.lock');
%!   cfs_native ('unlock', at ('.t.cfs.x.lock'), again);
%!   cfs_native ('unlock', at ('.t.cfs.x.lock'), again);
%!   assert_same (sort (names ()), sort ({'.t.cfs.x.lock', 'moved'}), 'after unlock');
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, 'local');
%!   rmdir (folder, 's');
%! end_unwind_protect
